#pragma once
// frmBackupDB: a full backup of one account set into a file the server writes, recorded in the
// backup log. Stays open for further backups; its close button remembers the folder.

#include "core/backup/backup_account_set.h"
#include "ui/dialog_context.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace Ui {
class BackupDialogForm;
}

namespace corvane::ui {

class OperationRunner;

class BackupDialog final : public QDialog
{
    Q_OBJECT
public:
    // Fills the account-set lists from the registry and the folder from the setting; a failure
    // is shown at once and the dialog keeps what was filled so far.
    explicit BackupDialog(const DialogContext& context);
    ~BackupDialog() override;

    bool isBackingUp() const;

    // Closing of every kind is refused while a backup runs.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpForm();
    void fillFromRegistryAndSetting();
    void chooseAccountSet(int index);
    void browseForFolder();
    void backUp();
    void tellRefusal(const Outcome& refusal);
    void closeSavingFolder();
    void saveVerifyChoice(bool verify);
    BackupRequest currentRequest() const;

    DialogContext m_context;
    OperationRunner* m_runner = nullptr;
    std::unique_ptr<::Ui::BackupDialogForm> m_form;

    QComboBox* m_accountSets = nullptr;    // cboDatabaseList
    QComboBox* m_databases = nullptr;      // cboDatabaseList2, hidden
    QLineEdit* m_folder = nullptr;         // txtBackupFileName
    QToolButton* m_browse = nullptr;       // Command1
    QLineEdit* m_fileName = nullptr;       // txtFileName
    QCheckBox* m_verify = nullptr;         // chkVerify; its state kept in corvane.ini
    QProgressBar* m_progress = nullptr;    // prgBackup
    QPushButton* m_backupButton = nullptr; // cmdBackup
    QPushButton* m_closeButton = nullptr;  // cmdCancel
};

} // namespace corvane::ui
