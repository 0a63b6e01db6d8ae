#include "backup_test_bed.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <stdexcept>

namespace corvane::testing {

QString sqlLiteral(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("N'") + doubled + QLatin1Char('\'');
}

BackupTestBed::BackupTestBed()
{
    QDir(home()).mkpath(QStringLiteral("backups"));
    if (!bed().home().hasBackupLog())
        throw std::runtime_error("the build made no empty backup log");
    m_admin = std::make_unique<TestConnection>(
        sandbox().connectionString("sa", kSaPassword.toStdString()));
    if (!m_admin->connected())
        throw std::runtime_error("the admin connection to the sandbox failed");
}

void BackupTestBed::createAccountSets(const std::vector<AccountSetRow>& rows)
{
    run(QStringLiteral("CREATE TABLE ZTDB (ztid int IDENTITY(1,1) PRIMARY KEY, "
                       "dbname nvarchar(128) NULL, ztname nvarchar(128) NULL)"));
    for (const AccountSetRow& row : rows) {
        createDatabase(row.databaseName);
        run(QStringLiteral("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(%1,%2)")
                .arg(sqlLiteral(row.databaseName), sqlLiteral(row.accountSetName)));
    }
}

std::vector<SetHeader> BackupTestBed::headerOnly(const QString& backupFile)
{
    const TestResult result =
        run(QStringLiteral("RESTORE HEADERONLY FROM DISK = %1").arg(sqlLiteral(backupFile)));
    int positionColumn = -1;
    int databaseColumn = -1;
    for (size_t i = 0; i < result.columns.size(); ++i) {
        if (result.columns[i] == "Position")
            positionColumn = int(i);
        if (result.columns[i] == "DatabaseName")
            databaseColumn = int(i);
    }
    std::vector<SetHeader> sets;
    if (positionColumn < 0 || databaseColumn < 0)
        return sets;
    for (const auto& row : result.rows)
        sets.push_back(SetHeader{QString::fromStdString(row[positionColumn].value_or("0")).toInt(),
                                 QString::fromStdString(row[databaseColumn].value_or(""))});
    return sets;
}

void BackupTestBed::writeSetting(const QByteArray& bytes)
{
    QFile file(settingFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the setting file");
}

std::optional<QByteArray> BackupTestBed::readSetting() const
{
    QFile file(settingFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::vector<BackupLogEntry> BackupTestBed::logRows() const
{
    const auto listing = BackupLogStore(backupLogFile()).listBackupLogEntries();
    if (listing.outcome.error)
        QTest::qFail(qPrintable(listing.outcome.error->description), __FILE__, __LINE__);
    return listing.entries;
}

} // namespace corvane::testing
