#include "core/sequences/new_account_set_files.h"

#include "core/program_directory.h"

#include <QDir>

namespace corvane {

QString templateRelativeName()
{
    return QDir::toNativeSeparators(QStringLiteral("data/quvex"));
}

QString templateBackupPath()
{
    return QDir::toNativeSeparators(programFile(QStringLiteral("data/quvex")));
}

QString newAccountSetDataFolder()
{
    return QDir::toNativeSeparators(programFile(QStringLiteral("data/")));
}

std::vector<FileRelocation> templateRelocations(const QString& databaseName,
                                                const QString& dataFolder)
{
    return {
        {templateDataLogicalName, dataFolder + databaseName + QStringLiteral(".mdf")},
        {templateLogLogicalName, dataFolder + databaseName + QStringLiteral("_log.ldf")},
    };
}

} // namespace corvane
