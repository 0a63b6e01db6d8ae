#pragma once

#include <QString>

namespace corvane::cli {

// The usage, ending with `placesLine` (which data folder this run uses).
QString helpText(const QString& placesLine);

} // namespace corvane::cli
