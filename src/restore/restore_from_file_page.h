#pragma once
// frmRestoreDB2_2: restores any backup file, over a registered account set or as a new account
// set. Stays open after a restore; its lists are filled once.

#include "core/backup/backup_contents.h"
#include "ui/dialog_context.h"

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace corvane::ui {

class BackupContentsView;
class OperationRunner;
class RestoreSequence;

class RestoreFromFilePage final : public QDialog
{
    Q_OBJECT
public:
    // Fills the account-set lists from the registry; a failure is shown at once.
    explicit RestoreFromFilePage(const DialogContext& context);
    ~RestoreFromFilePage() override;

    bool isRestoring() const;
    // No reading of the file's contents is waiting or running.
    bool contentsSettled() const;
    // The backup file whose contents the page shows; empty for none.
    const QString& contentsFile() const { return m_contentsFile; }

    void done(int result) override;

private:
    void buildWidgets();
    void fillAccountSets();
    void chooseMode();
    void browse();
    void previewContents(int position);
    void showContents(const QString& file, const BackupContentsReading& reading);
    void restore();
    void proveBackupFile();
    QString chosenDatabase() const;
    int positionToRestore(const QString& file);

    DialogContext m_context;
    OperationRunner* m_runner = nullptr;
    std::unique_ptr<RestoreSequence> m_sequence;
    QString m_contentsFile;
    int m_contentsPosition = 0;

    QRadioButton* m_over = nullptr;       // Option1
    QRadioButton* m_asNew = nullptr;      // Option2
    QLabel* m_accountSetLabel = nullptr;  // Label1
    QComboBox* m_accountSets = nullptr;   // cboDatabaseList
    QComboBox* m_databases = nullptr;     // cboDatabaseList2, hidden
    QLabel* m_newNameLabel = nullptr;     // Label2
    QLineEdit* m_newName = nullptr;       // txtNewZTName
    QLabel* m_newDatabaseLabel = nullptr; // Label5
    QLineEdit* m_newDatabase = nullptr;   // txtNewDBName
    QLineEdit* m_backupFile = nullptr;    // txtBackupFileName
    QToolButton* m_browse = nullptr;      // Command1
    QPushButton* m_proveButton = nullptr; // cmdProve
    BackupContentsView* m_contents = nullptr;
    QProgressBar* m_progress = nullptr;     // prgRestore
    QPushButton* m_restoreButton = nullptr; // cmdRestore
    QPushButton* m_closeButton = nullptr;   // cmdCancel
};

} // namespace corvane::ui
