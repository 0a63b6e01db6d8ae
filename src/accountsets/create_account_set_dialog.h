#pragma once
// frmCreateDB: a new, empty account set from the template backup, its files in the program's
// data folder, registered. Stays open for further creations.

#include "ui/dialog_context.h"

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace corvane {
struct Outcome;
}

namespace corvane::ui {

class OperationRunner;

class CreateAccountSetDialog final : public QDialog
{
    Q_OBJECT
public:
    // Checks the connection on opening; a failure is told and the dialog opens all the same.
    explicit CreateAccountSetDialog(const DialogContext& context);

    bool isCreating() const;

    // Closing of every kind is refused while a creation runs.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWidgets();
    void create();
    void tellRefusal(const Outcome& outcome);
    void closeResettingPanels();

    DialogContext m_context;
    OperationRunner* m_runner = nullptr;

    QLineEdit* m_accountSetName = nullptr; // txtZTName
    QLineEdit* m_databaseName = nullptr;   // txtDBName
    QProgressBar* m_progress = nullptr;    // prgCreate
    QPushButton* m_createButton = nullptr; // cmdCreate
    QPushButton* m_closeButton = nullptr;  // cmdCancel
};

} // namespace corvane::ui
