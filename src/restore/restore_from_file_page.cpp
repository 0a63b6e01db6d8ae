#include "restore/restore_from_file_page.h"

#include "core/backup/backup_contents.h"
#include "core/backup/prove_backups.h"
#include "core/outcome/program_places.h"
#include "core/registry/account_set_registry.h"
#include "core/server/management_server.h"
#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/settings/backup_path_setting.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "restore/backup_contents_view.h"
#include "restore/option_labels.h"
#include "restore/restore_texts.h"
#include "ui/busy_guard.h"
#include "ui/dialog_widgets.h"
#include "ui/file_filter.h"
#include "ui/operation_runner.h"
#include "ui/picker_start.h"
#include "ui/prompter.h"
#include "ui_restore_from_file_page.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace corvane::ui {

RestoreFromFilePage::RestoreFromFilePage(const DialogContext& context)
    : RestorePage(context, ErrorLayout::DescriptionThenNumber),
      m_form(std::make_unique<::Ui::RestoreFromFilePage>())
{
    m_form->setupUi(this);
    m_form->cboDatabaseList2->setVisible(false);
    m_form->Label1->setText(restore::kChooseAccountSetLabel);
    m_form->Label4->setText(restore::kBackupFileLabel);
    m_form->cmdProve->setText(restore::kProveButton);
    styleBrowseButton(m_form->Command1);
    m_form->fraBackupContents->setSetsChoosable(true);
    shareControls({m_form->Option1, m_form->Option2, m_form->Label2, m_form->txtNewZTName,
                   m_form->Label5, m_form->txtNewDBName, m_form->fraBackupContents,
                   m_form->prgRestore, m_form->cmdRestore, m_form->cmdCancel},
                  {restore::kFileRestoreButton, restore::kFileCloseButton});
    fillAccountSets();

    connect(m_form->Command1, &QToolButton::clicked, this, &RestoreFromFilePage::browse);
    connect(m_form->txtBackupFileName, &QLineEdit::editingFinished, this,
            [this] { previewContents(0); });
    connect(m_form->cboDatabaseList, &QComboBox::currentIndexChanged, this, [this] {
        // The newest set of the chosen account set's database is preselected.
        if (!m_contentsFile.isEmpty())
            previewContents(0);
    });
    connect(m_form->fraBackupContents, &BackupContentsView::setChosen, this, [this](int position) {
        if (position != m_contentsPosition)
            previewContents(position);
    });
    connect(m_form->cmdProve, &QPushButton::clicked, this, &RestoreFromFilePage::proveChosenFile);
}

RestoreFromFilePage::~RestoreFromFilePage()
{
    disconnectControls();
}

void RestoreFromFilePage::fillAccountSets()
{
    QStringList names;
    QStringList databases;
    Outcome listed;
    {
        const BusyGuard busy;
        listed = runner().run(
            [&](std::stop_token) { return listAccountSets(context().session, names, databases); });
    }
    // The name as registered travels with each entry; where two account sets share a name, the
    // list shows each with its database.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool shared = names.count(names[i]) > 1 && i < databases.size();
        m_form->cboDatabaseList->addItem(
            shared ? restore::accountSetWithDatabase(names[i], databases[i]) : names[i], names[i]);
    }
    m_form->cboDatabaseList2->addItems(databases);
    m_form->cboDatabaseList->setCurrentIndex(-1);
    if (listed.failed()) {
        const Error& error = *listed.error;
        context().prompter.plain(this, error.description + QString::number(error.number));
    }
}

void RestoreFromFilePage::modeChosen(bool asNew, bool byOperator)
{
    setLabelGreyed(m_form->Label1, asNew);
    m_form->cboDatabaseList->setEnabled(!asNew);
    if (!byOperator)
        return; // opening: the focus stays where the dialog puts it
    if (asNew)
        m_form->txtNewZTName->setFocus();
    else
        m_form->cboDatabaseList->setFocus();
}

void RestoreFromFilePage::browse()
{
    // At the folder of the typed file, else at the backup folder the backups go to.
    const QString start =
        pickerStartFolder(m_form->txtBackupFileName->text(),
                          loadBackupPath(context().places.backupPathSetting()).folder);
    const std::optional<QString> chosen = context().prompter.chooseOpenFile(
        this, restore::kFilePickerTitle, qtFileFilter(restore::kFileFilter), start);
    if (!chosen || chosen->isEmpty())
        return;
    m_form->txtBackupFileName->setText(QDir::toNativeSeparators(*chosen));
    previewContents(0);
}

QString RestoreFromFilePage::chosenDatabase() const
{
    const int index = m_form->cboDatabaseList->currentIndex();
    return index >= 0 && index < m_form->cboDatabaseList2->count()
               ? m_form->cboDatabaseList2->itemText(index)
               : QString();
}

void RestoreFromFilePage::previewContents(int position)
{
    const ServerPath file = ServerPath(m_form->txtBackupFileName->text()).spacesTrimmed();
    if (file.isEmpty()) {
        runner().stopBackground();
        return showContents(file, {});
    }
    const QString database = !restoresAsNew() ? chosenDatabase() : QString();
    m_form->fraBackupContents->showReading();
    ManagementServer* server = context().session.server();
    runner().runThen(
        [server, file, position, database](std::stop_token stop) {
            return readBackupContents(*server, file, position, database, stop);
        },
        [this, file](const BackupContentsReading& reading) { showContents(file, reading); });
}

void RestoreFromFilePage::showContents(const ServerPath& file, const BackupContentsReading& reading)
{
    m_contentsFile = file;
    m_contentsPosition = reading.outcome.failed() ? 0 : reading.contents.position;
    if (file.isEmpty())
        m_form->fraBackupContents->clear();
    else if (reading.outcome.failed())
        m_form->fraBackupContents->showProblem(reading.outcome.error->description);
    else
        m_form->fraBackupContents->showContents(reading.contents);
}

// The set the operator sees chosen, else the newest of the chosen account set's database; a
// file of one set restores it.
int RestoreFromFilePage::positionToRestore(const ServerPath& file)
{
    if (file == m_contentsFile && m_contentsPosition > 0)
        return m_contentsPosition;
    // Read now, as part of the click: a preview on its way is replaced.
    runner().stopBackground();
    const QString database = !restoresAsNew() ? chosenDatabase() : QString();
    m_form->fraBackupContents->showReading();
    const BackupContentsReading reading = runner().run([&](std::stop_token stop) {
        return readBackupContents(*context().session.server(), file, 0, database, stop);
    });
    showContents(file, reading);
    return m_contentsPosition;
}

void RestoreFromFilePage::restore()
{
    const ServerPath file = ServerPath(m_form->txtBackupFileName->text()).spacesTrimmed();
    // Nothing to read for an empty box: the sequence refuses it.
    const BackupSetNumber set =
        BackupSetNumber::fromStored(file.isEmpty() ? 1 : positionToRestore(file));

    RestoreSequence::Page page;
    page.tellInputRefusal = [this](const Outcome& refused) {
        if (tellNewNameRefusal(refused))
            return true;
        QWidget* field = nullptr;
        if (refused.refusal == Refusal::AccountSetNotChosen)
            field = m_form->cboDatabaseList;
        else if (refused.refusal == Refusal::BackupFileEmpty ||
                 refused.refusal == Refusal::BackupFileHoldsNul)
            field = m_form->txtBackupFileName;
        if (field == nullptr)
            return false;
        context().prompter.information(this, refused.message);
        field->setFocus();
        return true;
    };
    if (!restoresAsNew()) {
        RestoreOverRequest request;
        // An entry without a name counts as none chosen.
        request.accountSetName = m_form->cboDatabaseList->currentData().toString();
        if (!request.accountSetName.isEmpty())
            request.databaseName = chosenDatabase();
        request.backupFile = file;
        request.setNumber = set;
        request.safetyBackup = context().session.settings().restoreSafetyBackup;
        request.backupLog = context().places.backupLog();
        page.successText = texts::restoredOverAccountSet(request.accountSetName);
        page.overwrittenAccountSet = request.accountSetName;
        sequence().restoreOver(request, page);
        return;
    }
    RestoreAsNewRequest request;
    request.databaseName = trimSpaces(m_form->txtNewDBName->text());
    request.accountSetName = trimSpaces(m_form->txtNewZTName->text());
    request.backupFile = file;
    request.setNumber = set;
    // The new files go to this program directory's data folder, by the same name on the server.
    request.dataFolder = ServerPath::asWrittenHere(context().places.dataFolder());
    page.successText = texts::accountSetCreated;
    sequence().restoreAsNew(request, page);
}

// Restores the chosen set under a temporary name, checks it and drops it again: nothing is
// restored over any account set.
void RestoreFromFilePage::proveChosenFile()
{
    if (isRestoring() || runner().isRunning())
        return;
    const ServerPath file = ServerPath(m_form->txtBackupFileName->text()).spacesTrimmed();
    if (file.isEmpty()) {
        context().prompter.information(this, texts::chooseBackupFile);
        m_form->txtBackupFileName->setFocus();
        return;
    }
    const int position = file == m_contentsFile ? m_contentsPosition : 0;
    ProveRequest request{file, position > 0 ? std::optional(BackupSetNumber::fromStored(position))
                                            : std::nullopt};
    // The proof asks nothing; it tells a failed fresh connection and goes on.
    struct Tell final : Decisions
    {
        RestoreFromFilePage& page;
        explicit Tell(RestoreFromFilePage& p) : page(p) {}
        void connectionCheckFailed(const QString& serverName) override
        {
            page.runner().ask([&] {
                page.context().prompter.information(&page, connectionCheckFailedText(serverName));
            });
        }
    } tell(*this);
    ProveOutcome outcome;
    {
        BusyGuard busy(m_form->cmdProve);
        m_form->cmdRestore->setEnabled(false);
        const auto restoreBack = qScopeGuard([this] { m_form->cmdRestore->setEnabled(true); });
        m_form->prgRestore->setValue(0);
        ProgressSink progress;
        connect(&progress, &ProgressSink::percentChanged, m_form->prgRestore,
                &QProgressBar::setValue);
        outcome = runner().run(
            [&](std::stop_token stop) {
                return proveBackupFile(context().session, request, tell, &progress, context().clock,
                                       stop);
            },
            &busy);
        m_form->prgRestore->setValue(0);
    }
    if (outcome.outcome.succeeded()) {
        context().prompter.information(
            this,
            restore::proveSucceeded(outcome.set ? outcome.set->value() : 0, outcome.databaseName,
                                    outcome.backupDate.toString(QStringLiteral("yyyy-M-d H:mm:ss")),
                                    outcome.restoreSeconds, outcome.checkSeconds, outcome.dropped));
        return;
    }
    const QString reason = outcome.restored && !outcome.checkFindings.isEmpty()
                               ? outcome.checkFindings
                               : errorText(outcome.outcome);
    context().prompter.error(this, restore::proveFailed(reason, outcome.restored, outcome.dropped));
}

} // namespace corvane::ui
