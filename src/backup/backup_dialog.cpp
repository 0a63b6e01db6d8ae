#include "backup/backup_dialog.h"

#include "backup/backup_texts.h"
#include "core/backup/backup_file_name.h"
#include "core/backuplog/backup_log_store.h"
#include "core/registry/account_set_registry.h"
#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/settings/backup_path_setting.h"
#include "core/settings/verify_after_backup_setting.h"
#include "core/text/trim_spaces.h"
#include "ui/busy_guard.h"
#include "ui/connection_check.h"
#include "ui/dialog_widgets.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::ui {

BackupDialog::BackupDialog(const DialogContext& context)
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this))
{
    buildWidgets();
    fillFromRegistryAndSetting();

    connect(m_accountSets, &QComboBox::activated, this, &BackupDialog::chooseAccountSet);
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, &BackupDialog::chooseAccountSet);
    connect(m_browse, &QToolButton::clicked, this, &BackupDialog::browseForFolder);
    connect(m_backupButton, &QPushButton::clicked, this, &BackupDialog::backUp);
    connect(m_closeButton, &QPushButton::clicked, this, &BackupDialog::closeSavingFolder);
    connect(m_verify, &QCheckBox::toggled, this, &BackupDialog::saveVerifyChoice);
}

void BackupDialog::buildWidgets()
{
    setObjectName(QStringLiteral("frmBackupDB"));
    setWindowTitle(backup::kCaption);

    m_accountSets = new QComboBox(this);
    m_accountSets->setObjectName(QStringLiteral("cboDatabaseList"));
    m_accountSets->setEditable(false);
    m_databases = new QComboBox(this);
    m_databases->setObjectName(QStringLiteral("cboDatabaseList2"));
    m_databases->setVisible(false);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("txtBackupFileName"));
    m_browse = ui::makeBrowseButton(QStringLiteral("Command1"), this);
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("txtFileName"));
    m_verify = new QCheckBox(backup::kVerifyCheckBox, this);
    m_verify->setObjectName(QStringLiteral("chkVerify"));
    m_verify->setChecked(loadVerifyAfterBackup(m_context.places.serverSettings()));
    m_progress = ui::makeStepProgressBar(QStringLiteral("prgBackup"), this);
    m_backupButton = new QPushButton(backup::kBackupButton, this);
    m_backupButton->setObjectName(QStringLiteral("cmdBackup"));
    m_backupButton->setDefault(true);
    m_closeButton = new QPushButton(backup::kCloseButton, this);
    m_closeButton->setObjectName(QStringLiteral("cmdCancel"));
    m_closeButton->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(backup::kAccountSetLabel, this), 0, 0);
    fields->addWidget(m_accountSets, 0, 1, 1, 2);
    fields->addWidget(new QLabel(backup::kFolderLabel, this), 1, 0);
    fields->addWidget(m_folder, 1, 1);
    fields->addWidget(m_browse, 1, 2);
    fields->addWidget(new QLabel(backup::kFileNameLabel, this), 2, 0);
    fields->addWidget(m_fileName, 2, 1, 1, 2);
    fields->addWidget(m_verify, 3, 1, 1, 2);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_backupButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(420);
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
    if (loaded.error) {
        m_context.prompter.error(this, errorText(*loaded.error));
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
    request.folder = m_folder->text();
    request.fileName = m_fileName->text();
    request.verify = m_verify->isChecked();
    return request;
}

void BackupDialog::backUp()
{
    if (m_runner->isRunning())
        return;
    const BackupRequest request = currentRequest();
    if (const std::optional<Outcome> refusal = checkBackupRequest(request)) {
        m_context.prompter.information(this, refusal->message);
        QWidget* focus = m_fileName;
        if (refusal->refusal == Refusal::AccountSetNotChosen)
            focus = m_accountSets;
        else if (refusal->refusal == Refusal::BackupFolderEmpty)
            focus = m_folder;
        focus->setFocus();
        return;
    }

    // An unusable log is found before the server's work, while the operator can still decide.
    const BackupLogStore log(m_context.places.backupLog());
    if (const std::optional<Error> logError = log.checkCanTakeRows()) {
        if (!m_context.prompter.question(this, backup::logUnusableQuestion(errorText(*logError))))
            return;
    }

    // Its result is not looked at: it has spoken on failure, and the backup then fails on the
    // server and is reported below.
    checkConnectionOrTell(m_context.session, m_context.prompter, this);

    BusyGuard busy(m_backupButton);
    BackupOutcome outcome;
    {
        m_progress->setValue(0);
        ProgressSink progress;
        connect(&progress, &ProgressSink::percentChanged, m_progress, &QProgressBar::setValue);
        outcome = m_runner->run([&](std::stop_token stop) {
            return backupAccountSet(m_context.session, request, log, &progress, m_context.clock,
                                    stop);
        });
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

void BackupDialog::closeSavingFolder()
{
    if (m_runner->isRunning())
        return;
    // A setting that cannot be written is said, and the dialog closes all the same: the folder
    // is only a convenience for the next opening.
    if (const auto error =
            saveBackupPath(trimSpaces(m_folder->text()), m_context.places.backupPathSetting()))
        m_context.prompter.error(this, errorText(*error));
    accept();
}

void BackupDialog::saveVerifyChoice(bool verify)
{
    if (const auto error = saveVerifyAfterBackup(verify, m_context.places.serverSettings()))
        m_context.prompter.error(this, errorText(*error));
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
