#include "accountsets/create_account_set_dialog.h"

#include "accountsets/account_set_dialog_texts.h"
#include "core/accountsets/create_account_set.h"
#include "core/outcome/program_places.h"
#include "core/server/progress_sink.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "ui/busy_guard.h"
#include "ui/connection_check.h"
#include "ui/dialog_widgets.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui/shell.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this))
{
    buildWidgets();
    connect(m_createButton, &QPushButton::clicked, this, &CreateAccountSetDialog::create);
    connect(m_closeButton, &QPushButton::clicked, this,
            &CreateAccountSetDialog::closeResettingPanels);
    // Its result is not looked at: the dialog opens either way.
    checkConnectionOrTell(m_context.session, m_context.prompter, this);
}

void CreateAccountSetDialog::buildWidgets()
{
    setObjectName(QStringLiteral("frmCreateDB"));
    setWindowTitle(accountsets::kCreateCaption);

    m_accountSetName = new QLineEdit(this);
    m_accountSetName->setObjectName(QStringLiteral("txtZTName"));
    m_databaseName = new QLineEdit(this);
    m_databaseName->setObjectName(QStringLiteral("txtDBName"));
    auto* warning = new QLabel(accountsets::kChineseNameWarning, this);
    warning->setObjectName(QStringLiteral("Label4"));
    auto* hint = new QLabel(accountsets::createServerPathHint(m_context.places.dataFolder()), this);
    hint->setObjectName(QStringLiteral("lblServerPaths"));
    hint->setTextFormat(Qt::PlainText); // a folder name is no markup
    m_progress = ui::makeStepProgressBar(QStringLiteral("prgCreate"), this);
    m_createButton = new QPushButton(accountsets::kCreateButton, this);
    m_createButton->setObjectName(QStringLiteral("cmdCreate"));
    m_createButton->setDefault(true);
    m_closeButton = new QPushButton(accountsets::kCloseButton, this);
    m_closeButton->setObjectName(QStringLiteral("cmdCancel"));
    m_closeButton->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(accountsets::kAccountSetNameLabel, this), 0, 0);
    fields->addWidget(m_accountSetName, 0, 1);
    fields->addWidget(new QLabel(accountsets::kDatabaseNameLabel, this), 1, 0);
    fields->addWidget(m_databaseName, 1, 1);
    fields->addWidget(warning, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_createButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(hint);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void CreateAccountSetDialog::create()
{
    if (m_runner->isRunning())
        return;
    // Its result is not looked at: on failure it has spoken, and the server steps then fail and
    // are told below.
    checkConnectionOrTell(m_context.session, m_context.prompter, this);

    CreateAccountSetRequest request;
    request.accountSetName = m_accountSetName->text();
    request.databaseName = m_databaseName->text();
    request.templateFile = m_context.places.templateBackup();
    request.dataFolder = m_context.places.dataFolder();

    // Disabling the button moves the focus on; it comes back with the button.
    const QPointer<QWidget> focusBefore = focusWidget();
    BusyGuard busy(m_createButton);
    const auto notBusy = [&] {
        busy.release();
        if (focusBefore)
            focusBefore->setFocus();
    };
    Outcome outcome;
    {
        m_progress->setValue(0);
        ProgressSink progress;
        connect(&progress, &ProgressSink::percentChanged, m_progress, &QProgressBar::setValue);
        outcome = m_runner->run([&](std::stop_token stop) {
            return createAccountSet(m_context.session, request, &progress, stop);
        });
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
        m_progress->setValue(0);
        m_context.prompter.plain(this, failureText(outcome, trimSpaces(request.databaseName)));
        notBusy();
        return;
    }
    notBusy();
    if (!outcome.succeeded())
        return; // stopped: nothing asks for that here
    m_progress->setValue(100);
    m_context.prompter.information(this, outcome.message);
}

void CreateAccountSetDialog::tellRefusal(const Outcome& outcome)
{
    switch (outcome.refusal) {
    case Refusal::AccountSetNameEmpty:
        m_context.prompter.information(this, outcome.message);
        m_accountSetName->setFocus();
        return;
    case Refusal::DatabaseNameEmpty:
        m_context.prompter.information(this, outcome.message);
        m_databaseName->setFocus();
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
        m_closeButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CreateAccountSetDialog::isCreating() const
{
    return m_runner->isRunning();
}

} // namespace corvane::ui
