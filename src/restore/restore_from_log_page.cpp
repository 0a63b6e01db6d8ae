#include "restore/restore_from_log_page.h"

#include "core/backup/backup_contents.h"
#include "core/backuplog/backup_log_store.h"
#include "core/outcome/program_places.h"
#include "core/session/server_session.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "restore/backup_contents_view.h"
#include "restore/backup_log_model.h"
#include "restore/option_labels.h"
#include "restore/restore_sequence.h"
#include "restore/restore_texts.h"
#include "ui/dialog_widgets.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::ui {

bool isOrdinaryLocalFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isHidden();
}

RestoreFromLogPage::RestoreFromLogPage(const DialogContext& context)
    : QDialog(context.parent), m_context(context), m_runner(new OperationRunner(this, this))
{
    BackupLogListing listing = BackupLogStore(m_context.places.backupLog()).listBackupLogEntries();
    m_model = new BackupLogModel(std::move(listing.entries), this);
    m_model->setObjectName(QStringLiteral("Adodc1"));
    buildWidgets();
    m_sequence = std::make_unique<RestoreSequence>(m_context, this, m_runner, m_restoreButton,
                                                   m_progress, ErrorLayout::DescriptionCrLfNumber);
    chooseMode();

    connect(m_over, &QRadioButton::toggled, this, &RestoreFromLogPage::chooseMode);
    connect(m_restoreButton, &QPushButton::clicked, this, &RestoreFromLogPage::restore);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RestoreFromLogPage::currentRowChanged);

    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    m_restoreButton->setEnabled(m_model->rowCount() > 0);
    if (listing.outcome.failed())
        m_context.prompter.plain(this, errorText(listing.outcome));
}

RestoreFromLogPage::~RestoreFromLogPage() = default;

void RestoreFromLogPage::buildWidgets()
{
    setObjectName(QStringLiteral("frmRestoreDB2_1"));
    setWindowTitle(restore::kCaption);

    auto* heading = new QLabel(restore::kLogHeading, this);
    heading->setObjectName(QStringLiteral("Label3"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Widths from the texts the columns hold, not from every row: a long log opens at once.
    const QFontMetrics metrics = m_grid->fontMetrics();
    m_grid->setColumnWidth(BackupLogModel::DateColumn,
                           metrics.horizontalAdvance(QStringLiteral("2026-12-31")) + 24);
    m_grid->setColumnWidth(BackupLogModel::FileColumn,
                           metrics.horizontalAdvance(QStringLiteral("X")) * 30);
    m_grid->setColumnWidth(BackupLogModel::AccountSetColumn,
                           metrics.horizontalAdvance(QStringLiteral("账")) * 8);
    m_grid->setColumnWidth(BackupLogModel::DatabaseColumn,
                           metrics.horizontalAdvance(QStringLiteral("X")) * 12);
    m_grid->setColumnWidth(BackupLogModel::OperatorColumn,
                           metrics.horizontalAdvance(QStringLiteral("X")) * 10);

    m_over = new QRadioButton(restore::kOverOption, this);
    m_over->setObjectName(QStringLiteral("Option1"));
    m_over->setChecked(true);
    m_asNew = new QRadioButton(restore::kNewOption, this);
    m_asNew->setObjectName(QStringLiteral("Option2"));
    m_newNameLabel = new QLabel(restore::kNewAccountSetLabel, this);
    m_newNameLabel->setObjectName(QStringLiteral("Label2"));
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("txtNewZTName"));
    m_newDatabaseLabel = new QLabel(restore::kNewDatabaseLabel, this);
    m_newDatabaseLabel->setObjectName(QStringLiteral("Label5"));
    m_newDatabase = new QLineEdit(this);
    m_newDatabase->setObjectName(QStringLiteral("txtNewDBName"));
    m_newNameLabel->setBuddy(m_newName);
    m_newDatabaseLabel->setBuddy(m_newDatabase);

    m_contents = new BackupContentsView(false, this);
    m_progress = ui::makeStepProgressBar(QStringLiteral("prgRestore"), this);
    m_restoreButton = new QPushButton(restore::kLogRestoreButton, this);
    m_restoreButton->setObjectName(QStringLiteral("cmdRestore"));
    m_restoreButton->setDefault(true);
    m_closeButton = new QPushButton(restore::kLogCloseButton, this);
    m_closeButton->setObjectName(QStringLiteral("cmdCancel"));
    m_closeButton->setAutoDefault(false);

    auto* inputs = new QGridLayout;
    inputs->addWidget(m_over, 0, 0);
    inputs->addWidget(m_newNameLabel, 0, 1);
    inputs->addWidget(m_newName, 0, 2);
    inputs->addWidget(m_asNew, 1, 0);
    inputs->addWidget(m_newDatabaseLabel, 1, 1);
    inputs->addWidget(m_newDatabase, 1, 2);
    inputs->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addSpacing(12);
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_grid, 3);
    layout->addLayout(inputs);
    layout->addWidget(m_contents, 2);
    layout->addLayout(buttons);
    resize(800, 640);
}

void RestoreFromLogPage::chooseMode()
{
    const bool asNew = m_asNew->isChecked();
    setLabelGreyed(m_newNameLabel, !asNew);
    setLabelGreyed(m_newDatabaseLabel, !asNew);
    m_newName->setEnabled(asNew);
    m_newDatabase->setEnabled(asNew);
    if (asNew && sender() != nullptr)
        m_newName->setFocus();
}

int RestoreFromLogPage::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void RestoreFromLogPage::currentRowChanged()
{
    scheduleContents(0);
}

void RestoreFromLogPage::scheduleContents(int delayMs)
{
    // After the row change has been painted; never inside a running restore.
    if (m_contentsPending)
        return;
    m_contentsPending = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_contentsPending = false;
        showContentsOfCurrentRow();
    });
}

void RestoreFromLogPage::showContentsOfCurrentRow()
{
    if (m_sequence->isRestoring() || m_runner->isRunning())
        return scheduleContents(200);
    const int row = currentRow();
    const QString file = m_model->cellText(row, BackupLogModel::FileColumn);
    if (row < 0 || !isOrdinaryLocalFile(file))
        return m_contents->clear();
    const int position = m_model->entry(row).position;
    m_contents->showReading();
    const BackupContentsReading reading = m_runner->run([&](std::stop_token) {
        return readBackupContents(*m_context.session.server(), file, position > 0 ? position : 1);
    });
    if (currentRow() != row)
        return; // another row became current meanwhile: its own reading follows
    if (reading.error)
        m_contents->showProblem(reading.error->description);
    else
        m_contents->showContents(reading.contents);
}

bool RestoreFromLogPage::contentsSettled() const
{
    return !m_contentsPending && !m_runner->isRunning();
}

bool RestoreFromLogPage::isRestoring() const
{
    return m_sequence && m_sequence->isRestoring();
}

void RestoreFromLogPage::restore()
{
    if (isRestoring() || m_runner->isRunning())
        return;
    const bool asNew = m_asNew->isChecked();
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
    const int row = currentRow();
    const QString file = m_model->cellText(row, BackupLogModel::FileColumn);
    if (!isOrdinaryLocalFile(file)) {
        m_context.prompter.information(this, restore::backupFileMissing(file));
        return;
    }
    const QString date = m_model->cellText(row, BackupLogModel::DateColumn);
    const QString loggedDatabase = m_model->cellText(row, BackupLogModel::DatabaseColumn);
    const int position = row >= 0 ? m_model->entry(row).position : 0;

    RestoreSequence::Steps steps;
    steps.requiredDatabase = loggedDatabase;
    steps.confirm = [this, date, file] {
        return m_context.prompter.question(this, restore::restoreQuestion(date, file));
    };
    if (!asNew) {
        RestoreOverRequest request;
        request.databaseName = loggedDatabase;
        request.accountSetName = m_model->cellText(row, BackupLogModel::AccountSetColumn);
        request.backupFile = file;
        request.fileNumber = position > 0 ? position : 1;
        steps.successText = texts::restoredFromLog;
        m_sequence->restoreOver(request, steps);
        return;
    }
    RestoreAsNewRequest request;
    request.databaseName = trimSpaces(m_newDatabase->text());
    request.accountSetName = trimSpaces(m_newName->text());
    request.backupFile = file;
    request.fileNumber = position > 0 ? position : 1;
    request.dataFolder = m_context.places.dataFolder();
    steps.successText = texts::newAccountSetRestoredFromLog(request.accountSetName);
    m_sequence->restoreAsNew(request, steps);
}

void RestoreFromLogPage::done(int result)
{
    if (isRestoring())
        return;
    QDialog::done(result);
}

} // namespace corvane::ui
