#pragma once
// frmCreateDB: a new, empty account set from the template backup, its files in the program's
// data folder, registered. Stays open for further creations.

#include "core/outcome/decisions.h"
#include "ui/dialog_context.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CreateAccountSetDialog;
}

namespace corvane {
struct Outcome;
}

namespace corvane::ui {

class OperationRunner;

class CreateAccountSetDialog final : public QDialog, private Decisions
{
    Q_OBJECT
public:
    // Checks the connection on opening; a failure is told and the dialog opens all the same.
    explicit CreateAccountSetDialog(const DialogContext& context);
    ~CreateAccountSetDialog() override;

    bool isCreating() const;

    // Closing of every kind is refused while a creation runs.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setTexts();
    void create();
    void tellRefusal(const Outcome& outcome);
    void closeResettingPanels();

    // Decisions, asked from the creation's worker.
    void connectionCheckFailed(const QString& serverName) override;

    DialogContext m_context;
    OperationRunner* m_runner = nullptr;
    std::unique_ptr<::Ui::CreateAccountSetDialog> m_form;
};

} // namespace corvane::ui
