#include "checkwizard/wizard_page.h"

#include "checkwizard/check_wizard_texts.h"
#include "checkwizard/wizard_picture.h"
#include "core/check/check_wizard_state.h"
#include "ui/shell.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace corvane::ui {

namespace {

// Every page has the same size, so that going back and forth does not move the window or its
// buttons: the area right of the picture is this size on every page, whatever its own controls
// would ask for (the table lists' wish for room made page 2 wider than the others).
constexpr QSize kContentSize(500, 330);

} // namespace

WizardPage::WizardPage(const DialogContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setWindowTitle(checkwizard::kCaption);
    setModal(true);
}

void WizardPage::dressForm(QLabel* picture, QWidget* pageArea, QPushButton* closeButton)
{
    picture->setPixmap(checkWizardPicture(devicePixelRatioF()));
    pageArea->setFixedSize(kContentSize);
    m_closeButton = closeButton;
}

void WizardPage::goTo(CheckWizardPage page)
{
    m_next = page;
    m_endingByButton = true;
    accept();
    m_endingByButton = false;
}

void WizardPage::resetStatusPanels() const
{
    m_context.shell.setStatusPanel(2, kDatabaseLabel + kNoValue);
    m_context.shell.setStatusPanel(3, kOperationLabel + kNoValue);
}

void WizardPage::closeForgettingDatabase()
{
    state().forgetDatabase();
    resetStatusPanels();
    m_next = CheckWizardPage::None;
    m_endingByButton = true;
    accept();
    m_endingByButton = false;
}

void WizardPage::keyPressEvent(QKeyEvent* event)
{
    // Esc is the close button's key, as in the other dialogs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_closeButton != nullptr && m_closeButton->isEnabled())
            m_closeButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvane::ui
