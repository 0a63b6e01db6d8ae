#pragma once

#include <QString>

namespace corvane::cli {

QString helpText();

} // namespace corvane::cli
