#pragma once
// frmBackupDB: a full backup of one account set into a file the server writes, recorded in the
// backup log. Stays open for further backups; its close button remembers the folder.

#include "core/backup/backup_account_set.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace corvane {
class ServerSession;
}

namespace corvane::ui {

class Prompter;

// Where the dialog keeps its files and what time it is; the defaults are the program
// directory's Backup.mdb and TarnelConfig.ini and the local clock.
struct BackupDialogEnvironment
{
    QString backupLogFile;
    QString settingFile;
    LocalClock clock;

    static BackupDialogEnvironment programDefaults();
};

class BackupDialog final : public QDialog
{
    Q_OBJECT
public:
    // Fills the account-set lists from the registry and the folder from the setting; a failure
    // is shown at once and the dialog keeps what was filled so far.
    BackupDialog(ServerSession& session, Prompter& prompter,
                 BackupDialogEnvironment environment = BackupDialogEnvironment::programDefaults(),
                 QWidget* parent = nullptr);

    bool isBackingUp() const { return m_backingUp; }

    // Closing of every kind is refused while a backup runs.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWidgets();
    void fillFromRegistryAndSetting();
    void chooseAccountSet(int index);
    void browseForFolder();
    void backUp();
    void closeSavingFolder();
    bool checkInputs();

    ServerSession& m_session;
    Prompter& m_prompter;
    BackupDialogEnvironment m_environment;
    bool m_backingUp = false;

    QComboBox* m_accountSets = nullptr;    // cboDatabaseList
    QComboBox* m_databases = nullptr;      // cboDatabaseList2, hidden
    QLineEdit* m_folder = nullptr;         // txtBackupFileName
    QToolButton* m_browse = nullptr;       // Command1
    QLineEdit* m_fileName = nullptr;       // txtFileName
    QProgressBar* m_progress = nullptr;    // prgBackup
    QPushButton* m_backupButton = nullptr; // cmdBackup
    QPushButton* m_closeButton = nullptr;  // cmdCancel
};

} // namespace corvane::ui
