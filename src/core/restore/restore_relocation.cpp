#include "core/restore/restore_relocation.h"

#include "core/text/file_name_part.h"
#include "core/text/server_path.h"

#include <algorithm>
#include <map>
#include <set>

namespace corvane {

namespace {

// A logical name as part of an extra file's name: spaces go too, so the file name needs no
// quoting wherever it is typed.
QString logicalNamePart(const QString& logicalName)
{
    QString part = fileNamePart(logicalName);
    for (QChar& c : part) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    return part;
}

// Windows paths (with a drive or backslashes) name the same file in any letter
// case.
Qt::CaseSensitivity pathCase(const ServerPath& path)
{
    const QString& text = path.text();
    return text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char(':')) ? Qt::CaseInsensitive
                                                                               : Qt::CaseSensitive;
}

ServerPath extraFilePath(const ServerPath& folder, const QString& targetDatabase,
                         const BackupFileEntry& file, const std::set<QString>& taken)
{
    const QString suffix = file.type == QLatin1Char('L')   ? QStringLiteral("_log.ldf")
                           : file.type == QLatin1Char('D') ? QStringLiteral(".ndf")
                                                           : QString();
    const ServerPath base = folder.followedBy(fileNamePart(targetDatabase) + QLatin1Char('_') +
                                              logicalNamePart(file.logicalName));
    ServerPath path = base.followedBy(suffix);
    for (int n = 2; taken.count(path.text().toUpper()) != 0; ++n)
        path = base.followedBy(QLatin1Char('_') + QString::number(n) + suffix);
    return path;
}

} // namespace

std::vector<FileRelocation> relocateOntoTarget(const QString& targetDatabase,
                                               const std::vector<BackupFileEntry>& backupFiles,
                                               const std::vector<DatabaseFile>& targetFiles)
{
    if (targetFiles.empty())
        return {};
    std::map<QChar, std::vector<const DatabaseFile*>> unused;
    std::set<QString> taken; // upper-cased: no two files onto one path, whatever the case rules
    ServerPath extraFolder;
    for (const DatabaseFile& file : targetFiles) {
        unused[file.type].push_back(&file);
        taken.insert(file.physicalName.text().toUpper());
        if (extraFolder.isEmpty() && file.type == QLatin1Char('D'))
            extraFolder = file.physicalName.folder();
    }
    if (extraFolder.isEmpty())
        extraFolder = targetFiles.front().physicalName.folder();
    for (auto& [type, files] : unused)
        std::reverse(files.begin(),
                     files.end()); // take from the back in file_id order

    std::vector<FileRelocation> relocations;
    bool allInPlace = true;
    for (const BackupFileEntry& file : backupFiles) {
        ServerPath destination;
        auto& partners = unused[file.type];
        if (!partners.empty()) {
            destination = partners.back()->physicalName;
            partners.pop_back();
        } else {
            destination = extraFilePath(extraFolder, targetDatabase, file, taken);
            taken.insert(destination.text().toUpper());
        }
        if (destination.text().compare(file.physicalName.text(), pathCase(destination)) != 0)
            allInPlace = false;
        relocations.push_back({file.logicalName, destination});
    }
    if (allInPlace)
        return {};
    return relocations;
}

} // namespace corvane
