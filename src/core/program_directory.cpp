#include "core/program_directory.h"

#include <QCoreApplication>
#include <QDir>

namespace corvane {

QString programDirectory()
{
    QString dir = qEnvironmentVariable("CORVANE_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

QString programFile(const QString& relativeName)
{
    return programDirectory() + QDir::toNativeSeparators(relativeName);
}

} // namespace corvane
