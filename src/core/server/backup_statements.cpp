#include "core/server/backup_statements.h"

#include "core/server/management_server.h"
#include "core/server/odbc_connection.h"
#include "core/server/result_reading.h"
#include "core/server/sql_text.h"

namespace corvane {

ServerMessages BackupStatements::backupDatabase(const QString& database,
                                                const ServerPath& backupFile,
                                                ProgressSink* progress, BackupOptions options)
{
    QString sql = QStringLiteral("BACKUP DATABASE ") + quoteIdentifier(database) +
                  QStringLiteral(" TO DISK = ") + quoteLiteral(backupFile.text()) +
                  QStringLiteral(" WITH NOINIT");
    if (options.checksum)
        sql += QStringLiteral(", CHECKSUM");
    if (options.copyOnly)
        sql += QStringLiteral(", COPY_ONLY");
    sql += QStringLiteral(", STATS = 10");
    return m_server.runMaintenance(sql, progress, true);
}

ServerMessages BackupStatements::restoreDatabase(const RestoreRequest& request,
                                                 ProgressSink* progress)
{
    // Built by concatenation: a chained arg() would expand markers inside the names.
    QString sql = QStringLiteral("RESTORE DATABASE ") + quoteIdentifier(request.database) +
                  QStringLiteral(" FROM DISK = ") + quoteLiteral(request.backupFile.text()) +
                  QStringLiteral(" WITH FILE = ") + QString::number(request.fileNumber);
    for (const FileRelocation& r : request.relocations)
        sql += QStringLiteral(", MOVE ") + quoteLiteral(r.logicalName) + QStringLiteral(" TO ") +
               quoteLiteral(r.physicalName.text());
    if (request.replace)
        sql += QStringLiteral(", REPLACE");
    sql += QStringLiteral(", STATS = 10");
    if (request.closeOtherConnections) {
        const QString db = quoteIdentifier(request.database);
        sql = QStringLiteral("ALTER DATABASE ") + db +
              QStringLiteral(" SET SINGLE_USER WITH ROLLBACK IMMEDIATE;\r\n") + sql +
              QStringLiteral(";\r\nALTER DATABASE ") + db + QStringLiteral(" SET MULTI_USER");
    }
    m_server.ensureMasterContext();
    return m_server.runMaintenance(sql, progress, true);
}

std::vector<BackupFileEntry> BackupStatements::restoreFileListOnly(const ServerPath& backupFile,
                                                                   int fileNumber)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("RESTORE FILELISTONLY FROM DISK = ") + quoteLiteral(backupFile.text()) +
            QStringLiteral(" WITH FILE = ") + QString::number(fileNumber),
        m_server.queryTimeoutSeconds());
    std::vector<BackupFileEntry> entries;
    const ResultSet& set = firstResultSet(result);
    for (const auto& row : set.rows) {
        BackupFileEntry e;
        e.logicalName = columnText(set, row, QStringLiteral("LogicalName"));
        e.physicalName = ServerPath(columnText(set, row, QStringLiteral("PhysicalName")));
        const QString type = columnText(set, row, QStringLiteral("Type")).trimmed();
        e.type = type.isEmpty() ? QChar() : type.front();
        e.fileGroupName = columnText(set, row, QStringLiteral("FileGroupName"));
        e.size = columnText(set, row, QStringLiteral("Size")).toLongLong();
        e.fileId = columnText(set, row, QStringLiteral("FileId")).toLongLong();
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<BackupSetHeader> BackupStatements::restoreHeaderOnly(const ServerPath& backupFile)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("RESTORE HEADERONLY FROM DISK = ") + quoteLiteral(backupFile.text()),
        m_server.queryTimeoutSeconds());
    std::vector<BackupSetHeader> headers;
    const ResultSet& set = firstResultSet(result);
    for (const auto& row : set.rows) {
        BackupSetHeader h;
        h.position = columnText(set, row, QStringLiteral("Position")).toInt();
        h.backupName = columnText(set, row, QStringLiteral("BackupName"));
        h.backupType = columnText(set, row, QStringLiteral("BackupType")).toInt();
        h.serverName = columnText(set, row, QStringLiteral("ServerName"));
        h.databaseName = columnText(set, row, QStringLiteral("DatabaseName"));
        const int start = set.columnIndex(QStringLiteral("BackupStartDate"));
        const int finish = set.columnIndex(QStringLiteral("BackupFinishDate"));
        if (start >= 0)
            h.backupStartDate = parseServerDateTime(row[static_cast<size_t>(start)]);
        if (finish >= 0)
            h.backupFinishDate = parseServerDateTime(row[static_cast<size_t>(finish)]);
        h.backupSize = columnText(set, row, QStringLiteral("BackupSize")).toLongLong();
        const auto flag = [&](const QString& column) {
            const QString value = columnText(set, row, column);
            return value == QStringLiteral("1") ||
                   value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
        };
        h.hasBackupChecksums = flag(QStringLiteral("HasBackupChecksums"));
        h.isCopyOnly = flag(QStringLiteral("IsCopyOnly"));
        headers.push_back(std::move(h));
    }
    return headers;
}

ServerMessages BackupStatements::restoreVerifyOnly(const ServerPath& backupFile, int fileNumber,
                                                   bool checksum)
{
    // It reads the whole set: no query time-out, like the other maintenance statements.
    return m_server.connection()
        .execute(QStringLiteral("RESTORE VERIFYONLY FROM DISK = ") +
                 quoteLiteral(backupFile.text()) + QStringLiteral(" WITH FILE = ") +
                 QString::number(fileNumber) +
                 (checksum ? QStringLiteral(", CHECKSUM") : QString()))
        .messages;
}

} // namespace corvane
