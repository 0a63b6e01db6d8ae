#include "restore/restore_from_file_page.h"

#include "core/backup/backup_contents.h"
#include "core/backup/prove_backup.h"
#include "core/outcome/program_places.h"
#include "core/registry/account_set_registry.h"
#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "restore/backup_contents_view.h"
#include "restore/option_labels.h"
#include "restore/restore_sequence.h"
#include "restore/restore_texts.h"
#include "ui/busy_guard.h"
#include "ui/connection_check.h"
#include "ui/dialog_widgets.h"
#include "ui/file_filter.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::ui {

RestoreFromFilePage::RestoreFromFilePage(const DialogContext& context)
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this))
{
    buildWidgets();
    m_sequence = std::make_unique<RestoreSequence>(m_context, this, m_runner, m_restoreButton,
                                                   m_progress, ErrorLayout::DescriptionThenNumber);
    chooseMode();
    fillAccountSets();

    connect(m_over, &QRadioButton::toggled, this, &RestoreFromFilePage::chooseMode);
    connect(m_browse, &QToolButton::clicked, this, &RestoreFromFilePage::browse);
    connect(m_backupFile, &QLineEdit::editingFinished, this, [this] { scheduleContents(0); });
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, [this] {
        // The newest set of the chosen account set's database is preselected.
        if (!m_contentsFile.isEmpty())
            scheduleContents(0);
    });
    connect(m_contents, &BackupContentsView::setChosen, this, [this](int position) {
        if (position != m_contentsPosition)
            showContents(position);
    });
    connect(m_restoreButton, &QPushButton::clicked, this, &RestoreFromFilePage::restore);
    connect(m_proveButton, &QPushButton::clicked, this, &RestoreFromFilePage::proveBackupFile);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

RestoreFromFilePage::~RestoreFromFilePage() = default;

void RestoreFromFilePage::buildWidgets()
{
    setObjectName(QStringLiteral("frmRestoreDB2_2"));
    setWindowTitle(restore::kCaption);

    auto* modes = new QGroupBox(this);
    modes->setObjectName(QStringLiteral("Frame1"));
    m_over = new QRadioButton(restore::kOverOption, modes);
    m_over->setObjectName(QStringLiteral("Option1"));
    m_over->setChecked(true);
    m_asNew = new QRadioButton(restore::kNewOption, modes);
    m_asNew->setObjectName(QStringLiteral("Option2"));
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->addWidget(m_over);
    modeRow->addWidget(m_asNew);
    modeRow->addStretch();

    m_accountSetLabel = new QLabel(restore::kChooseAccountSetLabel, this);
    m_accountSetLabel->setObjectName(QStringLiteral("Label1"));
    m_accountSets = new QComboBox(this);
    m_accountSets->setObjectName(QStringLiteral("cboDatabaseList"));
    m_accountSets->setEditable(false);
    m_databases = new QComboBox(this);
    m_databases->setObjectName(QStringLiteral("cboDatabaseList2"));
    m_databases->setVisible(false);
    m_newNameLabel = new QLabel(restore::kNewAccountSetLabel, this);
    m_newNameLabel->setObjectName(QStringLiteral("Label2"));
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("txtNewZTName"));
    m_newDatabaseLabel = new QLabel(restore::kNewDatabaseLabel, this);
    m_newDatabaseLabel->setObjectName(QStringLiteral("Label5"));
    m_newDatabase = new QLineEdit(this);
    m_newDatabase->setObjectName(QStringLiteral("txtNewDBName"));
    auto* fileLabel = new QLabel(restore::kBackupFileLabel, this);
    fileLabel->setObjectName(QStringLiteral("Label4"));
    m_backupFile = new QLineEdit(this);
    m_backupFile->setObjectName(QStringLiteral("txtBackupFileName"));
    m_browse = ui::makeBrowseButton(QStringLiteral("Command1"), this);
    m_accountSetLabel->setBuddy(m_accountSets);
    m_newNameLabel->setBuddy(m_newName);
    m_newDatabaseLabel->setBuddy(m_newDatabase);
    fileLabel->setBuddy(m_backupFile);

    m_contents = new BackupContentsView(true, this);
    m_progress = ui::makeStepProgressBar(QStringLiteral("prgRestore"), this);
    m_proveButton = new QPushButton(restore::kProveButton, this);
    m_proveButton->setObjectName(QStringLiteral("cmdProve"));
    m_proveButton->setAutoDefault(false);
    m_restoreButton = new QPushButton(restore::kFileRestoreButton, this);
    m_restoreButton->setObjectName(QStringLiteral("cmdRestore"));
    m_restoreButton->setDefault(true);
    m_closeButton = new QPushButton(restore::kFileCloseButton, this);
    m_closeButton->setObjectName(QStringLiteral("cmdCancel"));
    m_closeButton->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(m_accountSetLabel, 0, 0);
    fields->addWidget(m_accountSets, 0, 1, 1, 2);
    fields->addWidget(m_newNameLabel, 1, 0);
    fields->addWidget(m_newName, 1, 1, 1, 2);
    fields->addWidget(m_newDatabaseLabel, 2, 0);
    fields->addWidget(m_newDatabase, 2, 1, 1, 2);
    fields->addWidget(fileLabel, 3, 0);
    fields->addWidget(m_backupFile, 3, 1);
    fields->addWidget(m_browse, 3, 2);
    fields->addWidget(m_proveButton, 3, 3);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addSpacing(12);
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modes);
    layout->addLayout(fields);
    layout->addWidget(m_contents, 1);
    layout->addLayout(buttons);

    setTabOrder(m_over, m_asNew);
    setTabOrder(m_asNew, m_accountSets);
    setTabOrder(m_accountSets, m_newName);
    setTabOrder(m_newName, m_newDatabase);
    setTabOrder(m_newDatabase, m_backupFile);
    setTabOrder(m_backupFile, m_browse);
    setTabOrder(m_browse, m_restoreButton);
    setTabOrder(m_restoreButton, m_closeButton);
    setTabOrder(m_closeButton, m_proveButton);
    resize(620, 520);
}

void RestoreFromFilePage::fillAccountSets()
{
    QStringList names;
    QStringList databases;
    std::optional<Error> failure;
    {
        const BusyGuard busy;
        Outcome listed;
        m_runner->run([&](std::stop_token) {
            listed = listAccountSets(m_context.session, names, databases);
        });
        failure = listed.error;
    }
    m_accountSets->addItems(names);
    m_databases->addItems(databases);
    m_accountSets->setCurrentIndex(-1);
    if (failure)
        m_context.prompter.plain(this, failure->description + QString::number(failure->number));
}

void RestoreFromFilePage::chooseMode()
{
    const bool asNew = m_asNew->isChecked();
    setLabelGreyed(m_accountSetLabel, asNew);
    setLabelGreyed(m_newNameLabel, !asNew);
    setLabelGreyed(m_newDatabaseLabel, !asNew);
    m_accountSets->setEnabled(!asNew);
    m_newName->setEnabled(asNew);
    m_newDatabase->setEnabled(asNew);
    if (sender() == nullptr)
        return; // opening: the focus stays where the dialog puts it
    if (asNew)
        m_newName->setFocus();
    else
        m_accountSets->setFocus();
}

void RestoreFromFilePage::browse()
{
    const std::optional<QString> chosen = m_context.prompter.chooseOpenFile(
        this, restore::kFilePickerTitle, qtFileFilter(restore::kFileFilter), QString());
    if (!chosen || chosen->isEmpty())
        return;
    m_backupFile->setText(QDir::toNativeSeparators(*chosen));
    scheduleContents(0);
}

QString RestoreFromFilePage::chosenDatabase() const
{
    const int index = m_accountSets->currentIndex();
    return index >= 0 && index < m_databases->count() ? m_databases->itemText(index) : QString();
}

bool RestoreFromFilePage::contentsSettled() const
{
    return !m_contentsPending && !m_runner->isRunning();
}

void RestoreFromFilePage::scheduleContents(int delayMs)
{
    if (m_contentsPending)
        return;
    m_contentsPending = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_contentsPending = false;
        if (m_sequence->isRestoring() || m_runner->isRunning())
            return scheduleContents(200);
        showContents(0);
    });
}

void RestoreFromFilePage::showContents(int position)
{
    if (m_sequence->isRestoring() || m_runner->isRunning())
        return;
    const QString file = trimSpaces(m_backupFile->text());
    if (file.isEmpty()) {
        m_contentsFile.clear();
        m_contentsPosition = 0;
        m_contents->clear();
        return;
    }
    const QString database = m_over->isChecked() ? chosenDatabase() : QString();
    m_contents->showReading();
    const BackupContentsReading reading = m_runner->run([&](std::stop_token) {
        return readBackupContents(*m_context.session.server(), file, position, database);
    });
    m_contentsFile = file;
    m_contentsPosition = reading.error ? 0 : reading.contents.position;
    if (reading.error)
        m_contents->showProblem(reading.error->description);
    else
        m_contents->showContents(reading.contents);
}

// The set the operator sees chosen, else the newest of the chosen account set's database; a
// file of one set restores it.
int RestoreFromFilePage::positionToRestore(const QString& file)
{
    if (file != m_contentsFile || m_contentsPosition == 0)
        showContents(0);
    return m_contentsPosition > 0 ? m_contentsPosition : 1;
}

bool RestoreFromFilePage::isRestoring() const
{
    return m_sequence && m_sequence->isRestoring();
}

void RestoreFromFilePage::restore()
{
    if (isRestoring() || m_runner->isRunning())
        return;
    const bool asNew = m_asNew->isChecked();
    const int index = m_accountSets->currentIndex();
    if (!asNew && (index < 0 || m_accountSets->currentText().isEmpty())) {
        m_context.prompter.information(this, texts::chooseAccountSetToRestore);
        m_accountSets->setFocus();
        return;
    }
    if (asNew) {
        if (trimSpaces(m_newName->text()).isEmpty()) {
            m_context.prompter.information(this, texts::enterNewAccountSetName);
            m_newName->setFocus();
            return;
        }
        if (trimSpaces(m_newDatabase->text()).isEmpty()) {
            m_context.prompter.information(this, texts::enterNewDatabaseName);
            m_newDatabase->setFocus();
            return;
        }
    }
    const QString file = trimSpaces(m_backupFile->text());
    if (file.isEmpty()) {
        m_context.prompter.information(this, texts::chooseBackupFile);
        m_backupFile->setFocus();
        return;
    }
    const int position = positionToRestore(file);

    RestoreSequence::Steps steps;
    if (!asNew) {
        RestoreOverRequest request;
        request.databaseName = chosenDatabase();
        request.accountSetName = m_accountSets->currentText();
        request.backupFile = file;
        request.fileNumber = position;
        steps.successText = texts::restoredOverAccountSet(request.accountSetName);
        m_sequence->restoreOver(request, steps);
        return;
    }
    RestoreAsNewRequest request;
    request.databaseName = trimSpaces(m_newDatabase->text());
    request.accountSetName = trimSpaces(m_newName->text());
    request.backupFile = file;
    request.fileNumber = position;
    request.dataFolder = m_context.places.dataFolder();
    steps.successText = texts::accountSetCreated;
    m_sequence->restoreAsNew(request, steps);
}

// Restores the chosen set under a temporary name, checks it and drops it again: nothing is
// restored over any account set.
void RestoreFromFilePage::proveBackupFile()
{
    if (isRestoring() || m_runner->isRunning())
        return;
    const QString file = trimSpaces(m_backupFile->text());
    if (file.isEmpty()) {
        m_context.prompter.information(this, texts::chooseBackupFile);
        m_backupFile->setFocus();
        return;
    }
    checkConnectionOrTell(m_context.session, m_context.prompter, this);
    const int position = file == m_contentsFile ? m_contentsPosition : 0;
    ProveOutcome outcome;
    {
        BusyGuard busy(m_proveButton);
        m_restoreButton->setEnabled(false);
        const auto restoreBack = qScopeGuard([this] { m_restoreButton->setEnabled(true); });
        m_progress->setValue(0);
        ProgressSink progress;
        connect(&progress, &ProgressSink::percentChanged, m_progress, &QProgressBar::setValue);
        outcome = m_runner->run([&](std::stop_token stop) {
            dropStaleProveDatabases(m_context.session, QSysInfo::machineHostName(),
                                    QCoreApplication::applicationPid(), m_context.clock());
            return proveBackup(m_context.session, ProveRequest{file, position}, &progress, stop);
        });
        m_progress->setValue(0);
    }
    if (outcome.succeeded()) {
        m_context.prompter.information(
            this,
            restore::proveSucceeded(outcome.position, outcome.databaseName,
                                    outcome.backupDate.toString(QStringLiteral("yyyy-M-d H:mm:ss")),
                                    outcome.restoreSeconds, outcome.checkSeconds, outcome.dropped));
        return;
    }
    const QString reason = outcome.restored && !outcome.checkFindings.isEmpty()
                               ? outcome.checkFindings
                               : errorText(outcome);
    m_context.prompter.error(this, restore::proveFailed(reason, outcome.restored, outcome.dropped));
}

void RestoreFromFilePage::done(int result)
{
    if (isRestoring())
        return;
    QDialog::done(result);
}

} // namespace corvane::ui
