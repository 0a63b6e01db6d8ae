#pragma once

#include "core/server/connection_string.h"
#include "core/settings/app_settings.h"

namespace corvane {

// Turns a typed server name and credentials into a connection target: the driver (the configured
// one, else the first installed of knownSqlServerDrivers(); ServerError when there is none), the
// local aliases
// replaced, a named instance resolved to its port over SSRP (FreeTDS only; its own lookup can
// block for 16 s), the default port made explicit. Throws ServerError when the instance is not
// found or the name is empty.
ConnectionTarget resolveConnectionTarget(const QString& server, const QString& login,
                                         const QString& password, const AppSettings& settings);

} // namespace corvane
