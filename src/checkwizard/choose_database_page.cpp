#include "checkwizard/choose_database_page.h"

#include "checkwizard/check_wizard_texts.h"
#include "core/check/check_wizard_state.h"
#include "core/session/try_procedures.h"
#include "core/text/trim_spaces.h"
#include "ui/busy_guard.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui/shell.h"
#include "ui_choose_database_page.h"

#include <QComboBox>
#include <QPushButton>

namespace corvane::ui {

ChooseDatabasePage::ChooseDatabasePage(const DialogContext& context)
    : WizardPage(context, context.parent), m_ui(std::make_unique<Ui::ChooseDatabasePage>())
{
    m_ui->setupUi(this);
    dressForm(m_ui->Image1, m_ui->pageArea, m_ui->cmdCancel);
    m_ui->lblHeading->setText(checkwizard::kDatabaseHeading);
    m_ui->cmdPrevious->setText(checkwizard::kPreviousButton); // disabled: the first page
    m_ui->cmdNext->setText(checkwizard::kNextButton);
    m_ui->cmdCancel->setText(checkwizard::kCloseButtonWide);

    state().clearAllButDatabase();
    m_ui->lbl1->setText(checkwizard::kDatabaseLabel);
    fill();

    connect(m_ui->cmdNext, &QPushButton::clicked, this, &ChooseDatabasePage::goOn);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this,
            &ChooseDatabasePage::closeForgettingDatabase);
}

ChooseDatabasePage::~ChooseDatabasePage() = default;

void ChooseDatabasePage::fill()
{
    QStringList names;
    {
        const BusyGuard busy;
        OperationRunner runner(this);
        runner.run([&](std::stop_token) { tryListDatabases(context().session, names); });
    }
    m_ui->cboDatabaseList->addItems(names);
    // Exact, case-sensitive: of two names that differ in case only, the chosen one.
    m_ui->cboDatabaseList->setCurrentIndex(
        state().databaseName.isEmpty() ? -1 : int(names.indexOf(state().databaseName)));
}

void ChooseDatabasePage::goOn()
{
    const QString name = trimSpaces(m_ui->cboDatabaseList->currentText());
    if (name.isEmpty()) {
        context().prompter.information(this, checkwizard::kChooseDatabase);
        m_ui->cboDatabaseList->setFocus();
        return;
    }
    state().chooseDatabase(name);
    context().shell.setStatusPanel(2, kDatabaseLabel + name);
    goTo(CheckWizardPage::ChooseTables);
}

} // namespace corvane::ui
