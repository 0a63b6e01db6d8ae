#pragma once
// One sandbox server, a logged-on session and a program directory of its own for a backup test.

#include "backup/backup_dialog.h"
#include "core/backuplog/backup_log_store.h"
#include "dialog_test_bed.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::testing {

struct SetHeader
{
    int position = 0;
    QString databaseName;
};

struct AccountSetRow
{
    QString databaseName;
    QString accountSetName;
};

class BackupTestBed : public DialogTestBed
{
public:
    // The dialog bed with a folder for backup files and an admin connection of its own.
    BackupTestBed();

    TestConnection& admin() { return *m_admin; }

    QString backupLogFile() const { return home() + QStringLiteral("Backup.mdb"); }
    QString settingFile() const { return home() + QStringLiteral("TarnelConfig.ini"); }
    // An existing, empty folder for backup files, ending in the separator.
    QString backupFolder() const { return home() + QStringLiteral("backups/"); }

    // Creates each database and the registry table ZTDB holding the rows in this order.
    void createAccountSets(const std::vector<AccountSetRow>& rows);

    std::vector<SetHeader> headerOnly(const QString& backupFile);
    // The rows of Backup.mdb; a log that cannot be read fails the test.
    std::vector<BackupLogEntry> logRows() const;
    void writeSetting(const QByteArray& bytes);
    std::optional<QByteArray> readSetting() const;

private:
    std::unique_ptr<TestConnection> m_admin;
};

// N'...' with every ' doubled.
QString sqlLiteral(const QString& text);

} // namespace corvane::testing
