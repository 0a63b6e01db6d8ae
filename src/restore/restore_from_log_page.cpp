#include "restore/restore_from_log_page.h"

#include "core/backup/backup_contents.h"
#include "core/backuplog/backup_log_store.h"
#include "core/outcome/program_places.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "restore/backup_contents_view.h"
#include "restore/backup_log_model.h"
#include "restore/restore_texts.h"
#include "ui/elide_middle_delegate.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"
#include "ui_restore_from_log_page.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace corvane::ui {

RestoreFromLogPage::RestoreFromLogPage(const DialogContext& context)
    : RestorePage(context, ErrorLayout::DescriptionCrLfNumber),
      m_form(std::make_unique<::Ui::RestoreFromLogPage>())
{
    BackupLogListing listing =
        BackupLogStore(this->context().places.backupLog()).listBackupLogEntries();
    m_model = new BackupLogModel(std::move(listing.entries), this);
    m_model->setObjectName(QStringLiteral("Adodc1"));
    m_form->setupUi(this);
    m_form->Label3->setText(restore::kLogHeading);
    setUpGrid();
    shareControls({m_form->Option1, m_form->Option2, m_form->Label2, m_form->txtNewZTName,
                   m_form->Label5, m_form->txtNewDBName, m_form->fraBackupContents,
                   m_form->prgRestore, m_form->cmdRestore, m_form->cmdCancel},
                  {restore::kLogRestoreButton, restore::kLogCloseButton});

    connect(m_form->DataGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RestoreFromLogPage::showContentsOfCurrentRow);

    if (m_model->rowCount() > 0)
        m_form->DataGrid1->setCurrentIndex(m_model->index(0, 0));
    m_form->cmdRestore->setEnabled(m_model->rowCount() > 0);
    if (listing.outcome.failed())
        this->context().prompter.plain(this, errorText(listing.outcome));
}

RestoreFromLogPage::~RestoreFromLogPage()
{
    disconnectControls();
}

void RestoreFromLogPage::setUpGrid()
{
    QTableView* grid = m_form->DataGrid1;
    grid->setModel(m_model);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setItemDelegateForColumn(BackupLogModel::FileColumn, new ElideMiddleDelegate(grid));
    // Widths from the texts the columns hold, not from every row: a long log opens at once.
    const QFontMetrics metrics = grid->fontMetrics();
    grid->setColumnWidth(BackupLogModel::DateColumn,
                         metrics.horizontalAdvance(QStringLiteral("2026-12-31")) + 24);
    grid->setColumnWidth(BackupLogModel::FileColumn,
                         metrics.horizontalAdvance(QStringLiteral("X")) * 30);
    grid->setColumnWidth(BackupLogModel::AccountSetColumn,
                         metrics.horizontalAdvance(QStringLiteral("账")) * 8);
    grid->setColumnWidth(BackupLogModel::DatabaseColumn,
                         metrics.horizontalAdvance(QStringLiteral("X")) * 12);
    grid->setColumnWidth(BackupLogModel::OperatorColumn,
                         metrics.horizontalAdvance(QStringLiteral("X")) * 10);
}

int RestoreFromLogPage::currentRow() const
{
    const QModelIndex current = m_form->DataGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void RestoreFromLogPage::showContentsOfCurrentRow()
{
    const int row = currentRow();
    // The row keeps the path the server was handed.
    const ServerPath file(m_model->cellText(row, BackupLogModel::FileColumn));
    // Looked for on this machine's disk on purpose, as the restore's own check does.
    if (row < 0 || !isOrdinaryFileOnThisMachine(file.sameFileOnThisMachine())) {
        runner().stopBackground();
        return m_form->fraBackupContents->clear();
    }
    const BackupSetNumber set = m_model->entry(row).setNumber();
    m_form->fraBackupContents->showReading();
    ManagementServer* server = context().session.server();
    runner().runThen(
        [server, file, set](std::stop_token stop) {
            return readBackupContents(*server, file, set.value(), {}, stop);
        },
        [this, row](const BackupContentsReading& reading) {
            if (currentRow() != row)
                return; // another row became current meanwhile: its own reading follows
            if (reading.outcome.failed())
                m_form->fraBackupContents->showProblem(reading.outcome.error->description);
            else
                m_form->fraBackupContents->showContents(reading.contents);
        });
}

void RestoreFromLogPage::restore()
{
    const int row = currentRow();
    const QString file = m_model->cellText(row, BackupLogModel::FileColumn);
    const QString date = m_model->cellText(row, BackupLogModel::DateColumn);
    const QString loggedDatabase = m_model->cellText(row, BackupLogModel::DatabaseColumn);
    const QString loggedAccountSet = m_model->cellText(row, BackupLogModel::AccountSetColumn);
    const BackupSetNumber set =
        row >= 0 ? m_model->entry(row).setNumber() : BackupSetNumber::fromStored(1);

    RestoreSequence::Page page;
    // Over the logged account set, the question says which one a Yes overwrites.
    const QString question =
        restore::restoreQuestion(date, file) +
        (restoresAsNew() ? QString() : restore::overwrittenLine(loggedAccountSet, loggedDatabase));
    page.confirm = [this, question] { return context().prompter.question(this, question); };
    page.tellInputRefusal = [this, loggedAccountSet](const Outcome& refused) {
        if (tellNewNameRefusal(refused))
            return true;
        switch (refused.refusal) {
        case Refusal::BackupFileNotOnThisMachine:
            context().prompter.information(this, refused.message);
            return true;
        case Refusal::AccountSetNotChosen:
            // A row without a database: its target is not on the server.
            context().prompter.error(this, texts::restoreTargetMissing(loggedAccountSet));
            return true;
        default:
            return false;
        }
    };
    if (!restoresAsNew()) {
        RestoreOverRequest request;
        request.databaseName = loggedDatabase;
        request.accountSetName = loggedAccountSet;
        request.backupFile = ServerPath(file);
        request.setNumber = set;
        request.requiredDatabase = loggedDatabase;
        request.fileOnThisMachine = true;
        page.overwrittenAccountSet = loggedAccountSet;
        request.safetyBackup = context().session.settings().restoreSafetyBackup;
        request.backupLog = context().places.backupLog();
        page.successText = texts::restoredFromLog;
        sequence().restoreOver(request, page);
        return;
    }
    RestoreAsNewRequest request;
    request.databaseName = trimSpaces(m_form->txtNewDBName->text());
    request.accountSetName = trimSpaces(m_form->txtNewZTName->text());
    request.backupFile = ServerPath(file);
    request.setNumber = set;
    // The new files go to this program directory's data folder, by the same name on the server.
    request.dataFolder = ServerPath::asWrittenHere(context().places.dataFolder());
    request.requiredDatabase = loggedDatabase;
    request.fileOnThisMachine = true;
    page.successText = texts::newAccountSetRestoredFromLog(request.accountSetName);
    sequence().restoreAsNew(request, page);
}

} // namespace corvane::ui
