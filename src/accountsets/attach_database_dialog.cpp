#include "accountsets/attach_database_dialog.h"

#include "accountsets/account_set_dialog_texts.h"
#include "core/text/gb18030_text.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "ui/dialog_widgets.h"
#include "ui/file_filter.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui/shell.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::ui {

AttachDatabaseDialog::AttachDatabaseDialog(const DialogContext& context)
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this))
{
    buildWidgets();
    connect(m_chooseData, &QToolButton::clicked, this, [this] {
        chooseFile(m_dataFile, accountsets::kDataFilePickerTitle, accountsets::kDataFileFilter);
    });
    connect(m_chooseLog, &QToolButton::clicked, this, [this] {
        chooseFile(m_logFile, accountsets::kLogFilePickerTitle, accountsets::kLogFileFilter);
    });
    connect(m_saveButton, &QPushButton::clicked, this, &AttachDatabaseDialog::saveLog);
    connect(m_attachButton, &QPushButton::clicked, this, &AttachDatabaseDialog::attach);
    connect(m_closeButton, &QPushButton::clicked, this, &AttachDatabaseDialog::closeResettingPanel);
}

void AttachDatabaseDialog::buildWidgets()
{
    setObjectName(QStringLiteral("frmAttachDatabase"));
    setWindowTitle(accountsets::kAttachCaption);

    const auto lineEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto pickerButton = [this](const char* name) {
        return ui::makeBrowseButton(QLatin1String(name), this);
    };
    m_dataFile = lineEdit("txtMDF");
    m_chooseData = pickerButton("Command1");
    m_logFile = lineEdit("txtLDF");
    m_chooseLog = pickerButton("Command2");
    m_accountSetName = lineEdit("txtZTName");
    m_databaseName = lineEdit("txtDatabseName");
    auto* warning = new QLabel(accountsets::kChineseNameWarning, this);
    warning->setObjectName(QStringLiteral("Label6"));
    auto* hint = new QLabel(accountsets::kAttachServerPathHint, this);
    hint->setObjectName(QStringLiteral("lblServerPaths"));
    m_logView = new QPlainTextEdit(this);
    m_logView->setObjectName(QStringLiteral("Text1"));
    m_logView->setReadOnly(true);
    m_logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_saveButton = new QPushButton(accountsets::kSaveLogButton, this);
    m_saveButton->setObjectName(QStringLiteral("Command5"));
    m_saveButton->setAutoDefault(false);
    m_attachButton = new QPushButton(accountsets::kAttachButton, this);
    m_attachButton->setObjectName(QStringLiteral("cmdAttach"));
    m_attachButton->setDefault(true);
    m_closeButton = new QPushButton(accountsets::kCloseButton, this);
    m_closeButton->setObjectName(QStringLiteral("Command7"));
    m_closeButton->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(accountsets::kDataFileLabel, this), 0, 0);
    fields->addWidget(m_dataFile, 0, 1);
    fields->addWidget(m_chooseData, 0, 2);
    fields->addWidget(new QLabel(accountsets::kLogFileLabel, this), 1, 0);
    fields->addWidget(m_logFile, 1, 1);
    fields->addWidget(m_chooseLog, 1, 2);
    fields->addWidget(new QLabel(accountsets::kAccountSetNameLabel, this), 2, 0);
    fields->addWidget(m_accountSetName, 2, 1, 1, 2);
    fields->addWidget(new QLabel(accountsets::kDatabaseNameLabel, this), 3, 0);
    fields->addWidget(m_databaseName, 3, 1, 1, 2);
    fields->addWidget(warning, 4, 1, 1, 2);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveButton);
    buttons->addStretch();
    buttons->addWidget(m_attachButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(hint);
    layout->addWidget(new QLabel(accountsets::kExecutionLogLabel, this));
    layout->addWidget(m_logView, 1);
    layout->addLayout(buttons);
    setMinimumSize(520, 420);
}

void AttachDatabaseDialog::chooseFile(QLineEdit* box, const QString& title, const QString& filter)
{
    const std::optional<QString> chosen =
        m_context.prompter.chooseOpenFile(this, title, qtFileFilter(filter), QString());
    box->setText(chosen ? QDir::toNativeSeparators(*chosen) : QString());
}

void AttachDatabaseDialog::setLog(const QString& text)
{
    m_log = text;
    QString shown = text;
    shown.replace(texts::crLf, QStringLiteral("\n"));
    m_logView->setPlainText(shown);
}

AttachOutcome AttachDatabaseDialog::runAttach(const AttachAccountSetRequest& request)
{
    const QString before = m_log;
    setLog(texts::reportStart + texts::crLf);
    AttachOutcome result = m_runner->run([&](std::stop_token stop) {
        return attachAccountSet(m_context.session, request, m_context.clock, nullptr, stop);
    });
    setLog(before); // told first, then the log changes
    return result;
}

void AttachDatabaseDialog::attach()
{
    if (m_runner->isRunning())
        return;
    // No connection check and no hourglass here, as the dialog always had it: the log shows
    // that the attach runs.
    AttachAccountSetRequest request;
    request.dataFile = m_dataFile->text();
    request.logFile = m_logFile->text();
    request.accountSetName = m_accountSetName->text();
    request.databaseName = m_databaseName->text();
    const AttachOutcome result = runAttach(request);
    if (!tellOutcome(result, QString()))
        return;

    if (!m_context.prompter.questionDefaultNo(
            this, accountsets::rebuildLogQuestion(trimSpaces(request.logFile))))
        return;
    request.rebuildLog = true;
    const QString firstLog = m_log;
    tellOutcome(runAttach(request), firstLog);
}

bool AttachDatabaseDialog::tellOutcome(const AttachOutcome& result, const QString& earlierLog)
{
    const Outcome& outcome = result.outcome;
    // A second attempt keeps the first one's log below its own, newest first.
    const auto replaceLog = [&](const QString& text) {
        setLog(earlierLog.isEmpty() ? text : text + texts::crLf + earlierLog);
    };
    if (outcome.refused()) {
        switch (outcome.refusal) {
        case Refusal::DataFileEmpty:
            m_context.prompter.information(this, outcome.message);
            m_dataFile->setFocus();
            return false;
        case Refusal::LogFileEmpty:
            m_context.prompter.information(this, outcome.message);
            m_logFile->setFocus();
            return false;
        case Refusal::AccountSetNameEmpty:
            m_context.prompter.information(this, outcome.message);
            m_accountSetName->setFocus();
            return false;
        case Refusal::DatabaseNameEmpty:
            m_context.prompter.information(this, outcome.message);
            m_databaseName->setFocus();
            return false;
        case Refusal::RegistryScriptMissing:
            // Found before the attach; told as a failure before the log header.
            m_context.prompter.information(this, texts::attachFailed(m_databaseName->text()));
            replaceLog(outcome.message + texts::crLf);
            return false;
        default:
            m_context.prompter.information(this, outcome.message); // the name is taken
            return false;
        }
    }
    if (outcome.stopped())
        return false;
    QString message = outcome.message;
    if (outcome.failed() && outcome.serverChanged)
        message += texts::crLf + texts::madeNotRegistered(trimSpaces(m_databaseName->text()));
    m_context.prompter.information(this, message);
    if (result.logReplaced)
        replaceLog(result.executionLog);
    return outcome.failed() && result.logFileUnopenable;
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
        m_closeButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AttachDatabaseDialog::isAttaching() const
{
    return m_runner->isRunning();
}

} // namespace corvane::ui
