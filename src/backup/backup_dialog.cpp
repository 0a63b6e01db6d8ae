#include "backup/backup_dialog.h"

#include "app/session_gui.h"
#include "app/ui/busy_guard.h"
#include "app/ui/close_blocker.h"
#include "app/ui/prompter.h"
#include "backup/backup_texts.h"
#include "core/backup/backup_path_setting.h"
#include "core/backuplog/backup_log_schema.h"
#include "core/backuplog/backup_log_store.h"
#include "core/procedures/shared_procedures.h"
#include "core/program_directory.h"
#include "core/registry/account_set_registry.h"
#include "core/server/progress_sink.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::ui {

BackupDialogEnvironment BackupDialogEnvironment::programDefaults()
{
    return BackupDialogEnvironment{programFile(QLatin1String(kBackupLogFileName)), backupPathFile(),
                                   [] { return QDateTime::currentDateTime(); }};
}

BackupDialog::BackupDialog(ServerSession& session, Prompter& prompter,
                           BackupDialogEnvironment environment, QWidget* parent)
    : QDialog(parent), m_session(session), m_prompter(prompter),
      m_environment(std::move(environment))
{
    buildWidgets();
    fillFromRegistryAndSetting();

    connect(m_accountSets, &QComboBox::activated, this, &BackupDialog::chooseAccountSet);
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, &BackupDialog::chooseAccountSet);
    connect(m_browse, &QToolButton::clicked, this, &BackupDialog::browseForFolder);
    connect(m_backupButton, &QPushButton::clicked, this, &BackupDialog::backUp);
    connect(m_closeButton, &QPushButton::clicked, this, &BackupDialog::closeSavingFolder);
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
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("Command1"));
    m_browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("txtFileName"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgBackup"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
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
    try {
        listAccountSets(m_session, names, databases);
    } catch (const ServerError& error) {
        listingError = error.lastErrorText();
    }
    m_accountSets->addItems(names);
    m_databases->addItems(databases);
    m_accountSets->setCurrentIndex(-1);
    if (listingError) {
        m_prompter.error(this, *listingError);
        return;
    }

    const BackupPathLoad loaded = loadBackupPath(m_environment.settingFile);
    if (loaded.error) {
        m_prompter.error(this, loaded.error->lastErrorText());
        return;
    }
    m_folder->setText(loaded.folder);
}

void BackupDialog::chooseAccountSet(int index)
{
    if (index < 0 || index >= m_databases->count())
        return;
    const QDateTime now =
        m_environment.clock ? m_environment.clock() : QDateTime::currentDateTime();
    m_fileName->setText(makeBackupFileName(m_databases->itemText(index), now));
}

void BackupDialog::browseForFolder()
{
    const std::optional<QString> chosen = m_prompter.chooseFolder(
        this, backup::kFolderPickerTitle, QDir::toNativeSeparators(QDir::rootPath()));
    QString folder = chosen ? QDir::toNativeSeparators(*chosen) : QString();
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    m_folder->setText(folder);
}

bool BackupDialog::checkInputs()
{
    struct Check
    {
        bool empty;
        const QString& message;
        QWidget* focus;
    };
    const Check checks[] = {
        {m_accountSets->currentIndex() < 0 || trimSpaces(m_accountSets->currentText()).isEmpty(),
         backup::kChooseAccountSet, m_accountSets},
        {trimSpaces(m_folder->text()).isEmpty(), backup::kChooseFolder, m_folder},
        {trimSpaces(m_fileName->text()).isEmpty(), backup::kEnterFileName, m_fileName},
    };
    for (const Check& check : checks) {
        if (!check.empty)
            continue;
        m_prompter.information(this, check.message);
        check.focus->setFocus();
        return false;
    }
    return true;
}

void BackupDialog::backUp()
{
    if (m_backingUp || !checkInputs())
        return;

    // Its result is not looked at: it has spoken on failure, and the backup then fails on the
    // server and is reported below.
    checkConnectionOrTell(m_session, m_prompter, this);

    const int index = m_accountSets->currentIndex();
    const QString accountSetName = m_accountSets->currentText();
    const BackupRequest request{m_databases->itemText(index), accountSetName,
                                trimSpaces(m_folder->text()) + trimSpaces(m_fileName->text())};
    const BackupLogStore log(m_environment.backupLogFile);

    BackupOutcome outcome;
    BusyGuard busy(m_backupButton);
    {
        CloseBlocker closeBlocker;
        m_backingUp = true;
        const auto notBackingUp = qScopeGuard([this] { m_backingUp = false; });
        m_progress->setValue(0);
        ProgressSink progress;
        connect(&progress, &ProgressSink::percentChanged, m_progress, &QProgressBar::setValue);
        outcome = backupAccountSet(m_session, request, log, &progress, m_environment.clock);
    }
    // A backup the server refused is told while the button and the hourglass still mark the
    // click; once the backup is in the file both are back before the log row's outcome is told.
    if (outcome.result != BackupResult::BackupFailed)
        busy.release();

    if (!outcome.succeeded()) {
        m_progress->setValue(0);
        m_prompter.message(this, PromptIcon::Exclamation, kInfoTitle, outcome.errorText);
        return;
    }
    m_progress->setValue(100);
    m_prompter.information(this, backup::backupSucceededText(accountSetName));
}

void BackupDialog::closeSavingFolder()
{
    if (m_backingUp)
        return;
    // A setting that cannot be written is said, and the dialog closes all the same: the folder
    // is only a convenience for the next opening.
    if (const auto error = saveBackupPath(trimSpaces(m_folder->text()), m_environment.settingFile))
        m_prompter.error(this, error->lastErrorText());
    accept();
}

void BackupDialog::done(int result)
{
    if (m_backingUp)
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

} // namespace corvane::ui
