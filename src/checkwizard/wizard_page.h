#pragma once
// What the four check wizard pages have in common: the caption, one fixed size without minimise
// or maximise, the picture at the left, and the way a page ends. A page never opens the next
// one itself: it closes, telling the wizard which page comes next. Each page's form lays out
// the whole page (picture, its own controls, the rule and the button row); the base dresses
// the parts they share.

#include "ui/dialog_context.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace corvane {
struct CheckWizardState;
}

namespace corvane::ui {

enum class CheckWizardPage
{
    None, // the wizard is closed
    ChooseDatabase,
    ChooseTables,
    ChooseOptions,
    RunChecks
};

class WizardPage : public QDialog
{
    Q_OBJECT
public:
    // Where the wizard goes once this page has closed.
    CheckWizardPage nextPage() const { return m_next; }

protected:
    WizardPage(const DialogContext& context, QWidget* parent);

    const DialogContext& context() const { return m_context; }
    CheckWizardState& state() const { return *m_context.checkWizard; }

    // After the form's setupUi: the picture goes into `picture`, the page's area right of it
    // gets the size every page has, and Esc clicks `closeButton` when it can be clicked.
    void dressForm(QLabel* picture, QWidget* pageArea, QPushButton* closeButton);

    // Closes this page; the wizard opens `page`.
    void goTo(CheckWizardPage page);
    // A close button: the chosen database is forgotten, the database and operation panels say
    // NULL, and the wizard is closed. (The window's close box on pages 1 to 3 only closes.)
    void closeForgettingDatabase();
    // The database and operation panels back to NULL.
    void resetStatusPanels() const;
    // The page is closing through goTo() or closeForgettingDatabase(), not through its close
    // box (QDialog::done() sends a close event too).
    bool isEndingByButton() const { return m_endingByButton; }

    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogContext m_context;
    CheckWizardPage m_next = CheckWizardPage::None;
    bool m_endingByButton = false;
    QPushButton* m_closeButton = nullptr;
};

} // namespace corvane::ui
