#include "accountsets/attach_database_dialog.h"

#include "accountsets/account_set_dialog_texts.h"
#include "core/session/server_session.h"
#include "core/text/gb18030_text.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "ui/dialog_widgets.h"
#include "ui/file_filter.h"
#include "ui/operation_runner.h"
#include "ui/picker_start.h"
#include "ui/prompter.h"
#include "ui/shell.h"
#include "ui_attach_database_dialog.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace corvane::ui {

AttachDatabaseDialog::AttachDatabaseDialog(const DialogContext& context)
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this)),
      m_form(std::make_unique<::Ui::AttachDatabaseDialog>())
{
    m_form->setupUi(this);
    setTexts();
    for (QToolButton* picker : {m_form->Command1, m_form->Command2})
        styleBrowseButton(picker);
    connect(m_form->Command1, &QToolButton::clicked, this, [this] {
        chooseFile(m_form->txtMDF, accountsets::kDataFilePickerTitle, accountsets::kDataFileFilter);
    });
    connect(m_form->Command2, &QToolButton::clicked, this, [this] {
        chooseFile(m_form->txtLDF, accountsets::kLogFilePickerTitle, accountsets::kLogFileFilter);
    });
    connect(m_form->Command5, &QPushButton::clicked, this, &AttachDatabaseDialog::saveLog);
    connect(m_form->cmdAttach, &QPushButton::clicked, this, &AttachDatabaseDialog::attach);
    connect(m_form->Command7, &QPushButton::clicked, this,
            &AttachDatabaseDialog::closeResettingPanel);
}

AttachDatabaseDialog::~AttachDatabaseDialog() = default;

void AttachDatabaseDialog::setTexts()
{
    setWindowTitle(accountsets::kAttachCaption);
    m_form->lblDataFile->setText(accountsets::kDataFileLabel);
    m_form->lblLogFile->setText(accountsets::kLogFileLabel);
    m_form->lblAccountSetName->setText(accountsets::kAccountSetNameLabel);
    m_form->lblDatabaseName->setText(accountsets::kDatabaseNameLabel);
    m_form->Label6->setText(accountsets::kChineseNameWarning);
    m_form->lblServerPaths->setText(accountsets::kAttachServerPathHint);
    m_form->lblExecutionLog->setText(accountsets::kExecutionLogLabel);
    m_form->Command5->setText(accountsets::kSaveLogButton);
    m_form->cmdAttach->setText(accountsets::kAttachButton);
    m_form->Command7->setText(accountsets::kCloseButton);
}

void AttachDatabaseDialog::chooseFile(QLineEdit* box, const QString& title, const QString& filter)
{
    const std::optional<QString> chosen = m_context.prompter.chooseOpenFile(
        this, title, qtFileFilter(filter), pickerStartFolder(box->text()));
    box->setText(chosen ? QDir::toNativeSeparators(*chosen) : QString());
}

void AttachDatabaseDialog::setLog(const QString& text)
{
    m_log = text;
    QString shown = text;
    shown.replace(texts::crLf, QStringLiteral("\n"));
    m_form->Text1->setPlainText(shown);
}

void AttachDatabaseDialog::showRunning()
{
    m_form->Text1->setPlainText(texts::reportStart + QStringLiteral("\n"));
}

void AttachDatabaseDialog::connectionCheckFailed(const QString& serverName)
{
    m_runner->ask(
        [&] { m_context.prompter.information(this, connectionCheckFailedText(serverName)); });
}

bool AttachDatabaseDialog::rebuildLog(const ServerPath& logFile, const AttachOutcome& failed)
{
    return m_runner->ask([&] {
        // The failed attach is told and logged first, as after any attach; then the question.
        setLog(m_log);
        tellOutcome(failed, QString());
        m_rebuildAsked = true;
        m_rebuildAccepted = m_context.prompter.questionDefaultNo(
            this, accountsets::rebuildLogQuestion(logFile.text()));
        if (m_rebuildAccepted)
            showRunning();
        return m_rebuildAccepted;
    });
}

void AttachDatabaseDialog::attach()
{
    if (m_runner->isRunning())
        return;
    // No connection check and no hourglass here, as the dialog always had it: the log shows
    // that the attach runs.
    AttachAccountSetRequest request;
    request.dataFile = ServerPath(m_form->txtMDF->text());
    request.logFile = ServerPath(m_form->txtLDF->text());
    request.accountSetName = m_form->txtZTName->text();
    request.databaseName = m_form->txtDatabseName->text();
    m_rebuildAsked = false;
    m_rebuildAccepted = false;
    showRunning();
    const AttachOutcome result = m_runner->run([&](std::stop_token stop) {
        return attachAccountSet(m_context.session, request, *this, m_context.clock, nullptr, stop);
    });
    setLog(m_log); // told first, then the log changes
    if (m_rebuildAsked && !m_rebuildAccepted)
        return; // the failure was told before the question
    // A second attempt keeps the first one's log below its own.
    tellOutcome(result, m_rebuildAccepted ? m_log : QString());
}

void AttachDatabaseDialog::tellOutcome(const AttachOutcome& result, const QString& earlierLog)
{
    const Outcome& outcome = result.outcome;
    // Newest first.
    const auto replaceLog = [&](const QString& text) {
        setLog(earlierLog.isEmpty() ? text : text + texts::crLf + earlierLog);
    };
    if (outcome.refused()) {
        switch (outcome.refusal) {
        case Refusal::DataFileEmpty:
        case Refusal::DataFileHoldsNul:
            m_context.prompter.information(this, outcome.message);
            m_form->txtMDF->setFocus();
            return;
        case Refusal::LogFileEmpty:
        case Refusal::LogFileHoldsNul:
            m_context.prompter.information(this, outcome.message);
            m_form->txtLDF->setFocus();
            return;
        case Refusal::AccountSetNameEmpty:
            m_context.prompter.information(this, outcome.message);
            m_form->txtZTName->setFocus();
            return;
        case Refusal::DatabaseNameEmpty:
            m_context.prompter.information(this, outcome.message);
            m_form->txtDatabseName->setFocus();
            return;
        case Refusal::RegistryScriptMissing:
            // Found before the attach; told as a failure before the log header.
            m_context.prompter.information(this,
                                           texts::attachFailed(m_form->txtDatabseName->text()));
            replaceLog(outcome.message + texts::crLf);
            return;
        default:
            m_context.prompter.information(this, outcome.message); // the name is taken
            return;
        }
    }
    if (outcome.stopped())
        return;
    QString message = outcome.message;
    if (outcome.failed() && outcome.serverChanged)
        message +=
            texts::crLf + texts::madeNotRegistered(trimSpaces(m_form->txtDatabseName->text()));
    m_context.prompter.information(this, message);
    if (result.logReplaced)
        replaceLog(result.executionLog);
}

void AttachDatabaseDialog::saveLog()
{
    const std::optional<QString> file =
        m_context.prompter.chooseSaveFile(this, accountsets::kSaveLogPickerTitle,
                                          qtFileFilter(accountsets::kSaveLogFilter), QString());
    if (!file)
        return;
    QString reason;
    if (!writeTextFileLines(*file, splitTextLines(m_log), &reason)) {
        // Said, unlike before: whoever believes the log saved would lose it.
        m_context.prompter.error(this, accountsets::logSaveFailed(*file, reason));
        return;
    }
    m_context.prompter.information(this, accountsets::kLogSaved);
}

void AttachDatabaseDialog::closeResettingPanel()
{
    if (m_runner->isRunning())
        return;
    m_context.shell.setStatusPanel(3, kOperationLabel + kNoValue);
    accept();
}

void AttachDatabaseDialog::done(int result)
{
    if (m_runner->isRunning())
        return;
    QDialog::done(result);
}

void AttachDatabaseDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc is the close button's key: it resets the panel like a click does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_form->Command7->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AttachDatabaseDialog::isAttaching() const
{
    return m_runner->isRunning();
}

} // namespace corvane::ui
