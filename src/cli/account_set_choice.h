#pragma once

#include "core/registry/account_set_registry.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvane::cli {

// The account set a command names among `sets` (the registry as read): a registered
// account-set name first (exact), then a registered database name (letter case ignored);
// anything else is taken as a database name shown under its own name. A database registered
// under several names is that database, shown under the first name in registry order
// (`otherNames` receives the others). Throws UsageError when an account-set name stands for
// several databases.
AccountSet chooseAccountSet(const std::vector<AccountSet>& sets, const QString& name,
                            QStringList* otherNames = nullptr);

// The same choice among `sets` (the registry as read), without the fallback: nullopt when the
// name is neither a registered account-set name nor a registered database name.
std::optional<AccountSet> findRegisteredAccountSet(const std::vector<AccountSet>& sets,
                                                   const QString& name,
                                                   QStringList* otherNames = nullptr);

} // namespace corvane::cli
