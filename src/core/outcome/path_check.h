#pragma once

#include "core/outcome/outcome.h"

#include <QString>

#include <optional>

namespace corvane {

// A path holding a NUL character is refused where it comes in (typed, or loaded from a setting):
// the server's file functions end a name there, so it would name another file than the one the
// person sees. `field` is the refusal naming the input, `fieldName` how the message calls it
// ("存放路径"). Names stored in the registry are not paths and are used as stored.
std::optional<Outcome> refuseNulInPath(const QString& path, Refusal field,
                                       const QString& fieldName);

} // namespace corvane
