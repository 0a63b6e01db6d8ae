#include "accountsets/create_account_set_dialog.h"

#include "accountsets/account_set_dialog_texts.h"
#include "core/accountsets/create_account_set.h"
#include "core/outcome/program_places.h"
#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "ui/busy_guard.h"
#include "ui/connection_check.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui/shell.h"
#include "ui_create_account_set_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace corvane::ui {

namespace {

// The error trap's text: the description directly followed by the number, and, when the
// database was made but not registered, a line that says so.
QString failureText(const Outcome& outcome, const QString& databaseName)
{
    const Error error = outcome.error.value_or(Error{});
    QString text = error.description + QString::number(error.number);
    if (outcome.serverChanged)
        text += texts::crLf + texts::madeNotRegistered(databaseName);
    return text;
}

} // namespace

CreateAccountSetDialog::CreateAccountSetDialog(const DialogContext& context)
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this)),
      m_form(std::make_unique<::Ui::CreateAccountSetDialog>())
{
    m_form->setupUi(this);
    setTexts();
    connect(m_form->cmdCreate, &QPushButton::clicked, this, &CreateAccountSetDialog::create);
    connect(m_form->cmdCancel, &QPushButton::clicked, this,
            &CreateAccountSetDialog::closeResettingPanels);
    // The command checked the connection before opening the dialog; CheckConnection makes a
    // fresh connection each time, and the dialog makes its own, as it always did. Its result is
    // not looked at: the dialog opens either way.
    checkConnectionOrTell(m_context.session, m_context.prompter, this);
}

CreateAccountSetDialog::~CreateAccountSetDialog() = default;

void CreateAccountSetDialog::setTexts()
{
    setWindowTitle(accountsets::kCreateCaption);
    m_form->lblAccountSetName->setText(accountsets::kAccountSetNameLabel);
    m_form->lblDatabaseName->setText(accountsets::kDatabaseNameLabel);
    m_form->Label4->setText(accountsets::kChineseNameWarning);
    // A folder name is no markup: the form makes the label plain text.
    m_form->lblServerPaths->setText(
        accountsets::createServerPathHint(m_context.places.dataFolder()));
    m_form->cmdCreate->setText(accountsets::kCreateButton);
    m_form->cmdCancel->setText(accountsets::kCloseButton);
}

void CreateAccountSetDialog::connectionCheckFailed(const QString& serverName)
{
    m_runner->ask(
        [&] { m_context.prompter.information(this, connectionCheckFailedText(serverName)); });
}

void CreateAccountSetDialog::create()
{
    if (m_runner->isRunning())
        return;
    CreateAccountSetRequest request;
    request.accountSetName = m_form->txtZTName->text();
    request.databaseName = m_form->txtDBName->text();
    // The program directory's template and data folder, which the server opens by the same
    // names: the tool is usually run on the server's own machine.
    request.templateFile = ServerPath::asWrittenHere(m_context.places.templateBackup());
    request.dataFolder = ServerPath::asWrittenHere(m_context.places.dataFolder());
    // Each click makes a fresh connection first; a failure is told (with the hourglass put
    // back) and the click goes on, the server steps then fail and are told below.
    request.checkConnection = true;

    // Disabling the button moves the focus on; it comes back with the button.
    const QPointer<QWidget> focusBefore = focusWidget();
    BusyGuard busy(m_form->cmdCreate);
    const auto notBusy = [&] {
        busy.release();
        if (focusBefore)
            focusBefore->setFocus();
    };
    QProgressBar* bar = m_form->prgCreate;
    Outcome outcome;
    {
        bar->setValue(0);
        ProgressSink progress;
        connect(&progress, &ProgressSink::percentChanged, bar, &QProgressBar::setValue);
        outcome = m_runner->run(
            [&](std::stop_token stop) {
                return createAccountSet(m_context.session, request, *this, &progress, stop);
            },
            &busy);
    }

    if (outcome.refused()) {
        notBusy(); // the checks come before the hourglass
        tellRefusal(outcome);
        return;
    }
    if (outcome.failed()) {
        // A restore the server refused is told while the hourglass still marks the click; once
        // the database exists, both are back before the registration's failure is told.
        if (outcome.serverChanged)
            notBusy();
        bar->setValue(0);
        m_context.prompter.plain(this, failureText(outcome, trimSpaces(request.databaseName)));
        notBusy();
        return;
    }
    notBusy();
    if (!outcome.succeeded())
        return; // stopped: nothing asks for that here
    bar->setValue(100);
    m_context.prompter.information(this, outcome.message);
}

void CreateAccountSetDialog::tellRefusal(const Outcome& outcome)
{
    switch (outcome.refusal) {
    case Refusal::AccountSetNameEmpty:
        m_context.prompter.information(this, outcome.message);
        m_form->txtZTName->setFocus();
        return;
    case Refusal::DatabaseNameEmpty:
        m_context.prompter.information(this, outcome.message);
        m_form->txtDBName->setFocus();
        return;
    case Refusal::TemplateMissing:
        m_context.prompter.error(this, outcome.message);
        return;
    case Refusal::RegistryScriptMissing:
        // Found before the restore, told as the error trap tells a missing script.
        m_context.prompter.plain(this, outcome.message);
        return;
    default:
        m_context.prompter.information(this, outcome.message); // the name is taken
        return;
    }
}

void CreateAccountSetDialog::closeResettingPanels()
{
    if (m_runner->isRunning())
        return;
    m_context.shell.setStatusPanel(2, kDatabaseLabel + kNoValue);
    m_context.shell.setStatusPanel(3, kOperationLabel + kNoValue);
    accept();
}

void CreateAccountSetDialog::done(int result)
{
    if (m_runner->isRunning())
        return;
    QDialog::done(result);
}

void CreateAccountSetDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc is the close button's key: it resets the panels like a click does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_form->cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CreateAccountSetDialog::isCreating() const
{
    return m_runner->isRunning();
}

} // namespace corvane::ui
