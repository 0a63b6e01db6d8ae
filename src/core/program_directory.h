#pragma once

#include <QString>

namespace corvane {

// The directory of the executable, or $CORVANE_HOME when set (tests and the demo use their own),
// always ending in the platform's separator.
QString programDirectory();

// programDirectory() + name, for the files the program keeps beside itself.
QString programFile(const QString& relativeName);

} // namespace corvane
