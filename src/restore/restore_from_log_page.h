#pragma once
// frmRestoreDB2_1: restores a backup the backup log names, over the account set it was taken
// from or as a new account set. Stays open after a restore.

#include "ui/dialog_context.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;

namespace corvane::ui {

class BackupContentsView;
class BackupLogModel;
class OperationRunner;
class RestoreSequence;

class RestoreFromLogPage final : public QDialog
{
    Q_OBJECT
public:
    // Lists the backup log, newest first, the first row current.
    explicit RestoreFromLogPage(const DialogContext& context);
    ~RestoreFromLogPage() override;

    bool isRestoring() const;
    // No reading of the current row's file is waiting or running.
    bool contentsSettled() const;
    BackupLogModel* model() const { return m_model; }

    void done(int result) override;

private:
    void buildWidgets();
    void chooseMode();
    void restore();
    void currentRowChanged();
    void showContentsOfCurrentRow();
    int currentRow() const;

    DialogContext m_context;
    OperationRunner* m_runner = nullptr;
    std::unique_ptr<RestoreSequence> m_sequence;
    BackupLogModel* m_model = nullptr; // Adodc1

    QTableView* m_grid = nullptr;         // DataGrid1
    QRadioButton* m_over = nullptr;       // Option1
    QRadioButton* m_asNew = nullptr;      // Option2
    QLabel* m_newNameLabel = nullptr;     // Label2
    QLineEdit* m_newName = nullptr;       // txtNewZTName
    QLabel* m_newDatabaseLabel = nullptr; // Label5
    QLineEdit* m_newDatabase = nullptr;   // txtNewDBName
    BackupContentsView* m_contents = nullptr;
    QProgressBar* m_progress = nullptr;     // prgRestore
    QPushButton* m_restoreButton = nullptr; // cmdRestore
    QPushButton* m_closeButton = nullptr;   // cmdCancel
};

} // namespace corvane::ui
