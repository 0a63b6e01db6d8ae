#include "restore_test_bed.h"

#include "core/backuplog/backup_log_store.h"

#include <QTest>

namespace corvane::testing {

RestoreTestBed::RestoreTestBed()
{
    writeSetting(QByteArray("[BackupFilePath:]\r\n") + backupFolder().toUtf8() + "\r\n");
}

void RestoreTestBed::markDatabase(const QString& database, int marker)
{
    QString quoted = database;
    quoted.replace(QLatin1Char(']'), QStringLiteral("]]"));
    // A second CREATE fails on its own; the batch goes on.
    admin().execute(QStringLiteral("USE [%1]; CREATE TABLE dbo.Marker (id int); USE [master]")
                        .arg(quoted)
                        .toStdString());
    run(QStringLiteral("USE [%1]; DELETE FROM dbo.Marker; INSERT INTO dbo.Marker VALUES (%2); "
                       "USE [master]")
            .arg(quoted, QString::number(marker)));
}

int RestoreTestBed::markerOf(const QString& database)
{
    QString quoted = database;
    quoted.replace(QLatin1Char(']'), QStringLiteral("]]"));
    const TestResult result =
        admin().execute(QStringLiteral("USE [%1]; SELECT id FROM dbo.Marker; USE [master]")
                            .arg(quoted)
                            .toStdString());
    if (!result.ok || result.rows.empty() || !result.rows[0][0])
        return -1;
    return QString::fromStdString(*result.rows[0][0]).toInt();
}

QString RestoreTestBed::backUp(const QString& database, const QString& fileName)
{
    const QString file = backupFolder() + fileName;
    run(QStringLiteral("BACKUP DATABASE [%1] TO DISK = %2").arg(database, sqlLiteral(file)));
    return file;
}

void RestoreTestBed::logBackup(const QString& file, const QString& accountSetName,
                               const QString& databaseName, int position, const QDateTime& when)
{
    BackupLogEntry entry;
    entry.filePath = file;
    entry.accountSetName = accountSetName;
    entry.databaseName = databaseName;
    entry.operatorName = QStringLiteral("sa");
    entry.position = position;
    entry.setDateTime(when);
    if (const auto logged = BackupLogStore(backupLogFile()).appendBackupLogEntry(entry);
        logged.error)
        QTest::qFail(qPrintable(logged.error->description), __FILE__, __LINE__);
}

int RestoreTestBed::restoreStatements()
{
    int count = 0;
    for (const auto& entry : sandbox().statementLog()) {
        const QString text = QString::fromStdString(entry.text).trimmed();
        count += !text.startsWith(QStringLiteral("SANDBOX")) &&
                 text.contains(QStringLiteral("RESTORE DATABASE"));
    }
    return count;
}

} // namespace corvane::testing
