#include "backup/backup_dialog.h"

#include "backup/backup_texts.h"
#include "core/backup/backup_decisions.h"
#include "core/backup/backup_file_name.h"
#include "core/backuplog/backup_log_store.h"
#include "core/registry/account_set_registry.h"
#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/settings/backup_path_setting.h"
#include "core/settings/verify_after_backup_setting.h"
#include "core/text/trim_spaces.h"
#include "ui/busy_guard.h"
#include "ui/dialog_widgets.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"

#include "ui_backup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace corvane::ui {

namespace {

// The dialog's answers to the backup's questions: shown over the dialog on the UI thread while
// the backup waits, with the normal pointer.
class DialogBackupDecisions final : public BackupDecisions
{
public:
    DialogBackupDecisions(OperationRunner& runner, Prompter& prompter, QWidget* dialog)
        : m_runner(runner), m_prompter(prompter), m_dialog(dialog)
    {
    }

    bool backUpWithUnusableLog(const Error& reason) override
    {
        return m_runner.ask([&] {
            return m_prompter.question(m_dialog, backup::logUnusableQuestion(errorText(reason)));
        });
    }
    void connectionCheckFailed(const QString& serverName) override
    {
        m_runner.ask(
            [&] { m_prompter.information(m_dialog, connectionCheckFailedText(serverName)); });
    }

private:
    OperationRunner& m_runner;
    Prompter& m_prompter;
    QWidget* m_dialog;
};

} // namespace

BackupDialog::BackupDialog(const DialogContext& context)
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this)),
      m_form(std::make_unique<::Ui::BackupDialogForm>())
{
    setUpForm();
    fillFromRegistryAndSetting();

    connect(m_accountSets, &QComboBox::activated, this, &BackupDialog::chooseAccountSet);
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, &BackupDialog::chooseAccountSet);
    connect(m_browse, &QToolButton::clicked, this, &BackupDialog::browseForFolder);
    connect(m_backupButton, &QPushButton::clicked, this, &BackupDialog::backUp);
    connect(m_closeButton, &QPushButton::clicked, this, &BackupDialog::closeSavingFolder);
    connect(m_verify, &QCheckBox::toggled, this, &BackupDialog::saveVerifyChoice);
}

BackupDialog::~BackupDialog() = default;

void BackupDialog::setUpForm()
{
    m_form->setupUi(this);
    m_accountSets = m_form->cboDatabaseList;
    m_databases = m_form->cboDatabaseList2;
    m_folder = m_form->txtBackupFileName;
    m_browse = m_form->Command1;
    m_fileName = m_form->txtFileName;
    m_verify = m_form->chkVerify;
    m_progress = m_form->prgBackup;
    m_backupButton = m_form->cmdBackup;
    m_closeButton = m_form->cmdCancel;

    setWindowTitle(backup::kCaption);
    m_form->lblAccountSet->setText(backup::kAccountSetLabel);
    m_form->lblFolder->setText(backup::kFolderLabel);
    m_form->lblFileName->setText(backup::kFileNameLabel);
    styleBrowseButton(m_browse);
    m_verify->setText(backup::kVerifyCheckBox);
    m_verify->setChecked(loadVerifyAfterBackup(m_context.places.serverSettings()));
    m_backupButton->setText(backup::kBackupButton);
    m_closeButton->setText(backup::kCloseButton);
}

void BackupDialog::fillFromRegistryAndSetting()
{
    QStringList names;
    QStringList databases;
    std::optional<QString> listingError;
    {
        const BusyGuard busy;
        Outcome listed;
        m_runner->run([&](std::stop_token) {
            listed = listAccountSets(m_context.session, names, databases);
        });
        if (listed.failed())
            listingError = errorText(listed);
    }
    m_accountSets->addItems(names);
    m_databases->addItems(databases);
    m_accountSets->setCurrentIndex(-1);
    if (listingError) {
        m_context.prompter.error(this, *listingError);
        return;
    }

    const BackupPathLoad loaded = loadBackupPath(m_context.places.backupPathSetting());
    if (loaded.outcome.failed()) {
        m_context.prompter.error(this, errorText(loaded.outcome));
        return;
    }
    m_folder->setText(loaded.folder);
}

void BackupDialog::chooseAccountSet(int index)
{
    if (index < 0 || index >= m_databases->count())
        return;
    m_fileName->setText(makeBackupFileName(m_databases->itemText(index), m_context.clock()));
}

void BackupDialog::browseForFolder()
{
    const std::optional<QString> chosen = m_context.prompter.chooseFolder(
        this, backup::kFolderPickerTitle, QDir::toNativeSeparators(QDir::rootPath()));
    QString folder = chosen ? QDir::toNativeSeparators(*chosen) : QString();
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    m_folder->setText(folder);
}

BackupRequest BackupDialog::currentRequest() const
{
    const int index = m_accountSets->currentIndex();
    BackupRequest request;
    if (index >= 0 && index < m_databases->count()) {
        request.accountSetName = m_accountSets->currentText();
        request.databaseName = m_databases->itemText(index);
    }
    request.folder = ServerPath(m_folder->text());
    request.fileName = m_fileName->text();
    request.verify = m_verify->isChecked();
    return request;
}

void BackupDialog::backUp()
{
    if (m_runner->isRunning())
        return;
    const BackupRequest request = currentRequest();
    const BackupLogStore log(m_context.places.backupLog());
    DialogBackupDecisions decisions(*m_runner, m_context.prompter, this);
    const int barBefore = m_progress->value();

    BusyGuard busy(m_backupButton);
    BackupOutcome result;
    {
        m_progress->setValue(0);
        ProgressSink progress;
        connect(&progress, &ProgressSink::percentChanged, m_progress, &QProgressBar::setValue);
        result = m_runner->run(
            [&](std::stop_token stop) {
                return backupAccountSet(m_context.session, request, log, decisions, &progress,
                                        m_context.clock, stop);
            },
            &busy);
    }
    const Outcome& outcome = result.outcome;
    // A refused click (an input, or No to the log's question) leaves the dialog as it was.
    if (outcome.refused()) {
        busy.release();
        m_progress->setValue(barBefore);
        tellRefusal(outcome);
        return;
    }
    // A backup the server refused is told while the button and the hourglass still mark the
    // click; once the backup is in the file both are back before the log row's outcome is told.
    if (outcome.succeeded() || outcome.serverChanged)
        busy.release();

    if (!outcome.succeeded()) {
        m_progress->setValue(0);
        m_context.prompter.message(this, PromptIcon::Exclamation, kInfoTitle, errorText(outcome));
        return;
    }
    m_progress->setValue(100);
    m_context.prompter.information(this, outcome.message);
}

void BackupDialog::tellRefusal(const Outcome& refusal)
{
    QWidget* focus = nullptr;
    switch (refusal.refusal) {
    case Refusal::AccountSetNotChosen:
        focus = m_accountSets;
        break;
    case Refusal::BackupFolderEmpty:
    case Refusal::BackupFolderHoldsNul:
        focus = m_folder;
        break;
    case Refusal::BackupFileNameEmpty:
    case Refusal::BackupFileNameHoldsNul:
        focus = m_fileName;
        break;
    default: // Declined: the question was the answer
        return;
    }
    m_context.prompter.information(this, refusal.message);
    focus->setFocus();
}

void BackupDialog::closeSavingFolder()
{
    if (m_runner->isRunning())
        return;
    // A setting that cannot be written is said, and the dialog closes all the same: the folder
    // is only a convenience for the next opening.
    if (const Outcome saved =
            saveBackupPath(trimSpaces(m_folder->text()), m_context.places.backupPathSetting());
        saved.failed())
        m_context.prompter.error(this, errorText(saved));
    accept();
}

void BackupDialog::saveVerifyChoice(bool verify)
{
    if (const Outcome saved = saveVerifyAfterBackup(verify, m_context.places.serverSettings());
        saved.failed())
        m_context.prompter.error(this, errorText(saved));
}

void BackupDialog::done(int result)
{
    if (m_runner->isRunning())
        return;
    QDialog::done(result);
}

void BackupDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc is the close button's key: it saves the folder like a click does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_closeButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool BackupDialog::isBackingUp() const
{
    return m_runner->isRunning();
}

} // namespace corvane::ui
