#include "restore/backup_contents_view.h"

#include "restore/restore_texts.h"
#include "ui/elide_middle_delegate.h"
#include "ui/wrapped_label.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kPathColumn = 2; // the files' paths when the set was taken

QTreeWidget* makeList(const QString& name, const QStringList& headers, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(true);
    // A few rows each: the lists sit under the page's inputs, not in place of them.
    const int row = list->fontMetrics().height() + 4;
    list->setMinimumHeight(row * 4);
    list->setMaximumHeight(row * 7);
    return list;
}

} // namespace

BackupContentsView::BackupContentsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraBackupContents"));
    m_status = new QLabel(restore::kContentsHeading, this);
    m_status->setObjectName(QStringLiteral("lblBackupContents"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    leaveRoomForDescenders(m_status); // a problem names the file, and it may wrap
    m_sets = makeList(QStringLiteral("lstBackupSets"),
                      {restore::kSetPositionHeader, restore::kSetDatabaseHeader,
                       restore::kSetDateHeader, restore::kSetSizeHeader},
                      this);
    m_sets->setSelectionMode(QAbstractItemView::NoSelection);
    m_filesHeading = new QLabel(this);
    m_files = makeList(
        QStringLiteral("lstBackupFiles"),
        {restore::kFileLogicalHeader, restore::kFileTypeHeader, restore::kFilePhysicalHeader},
        this);
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_files->setItemDelegateForColumn(kPathColumn, new ElideMiddleDelegate(m_files));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_status);
    layout->addWidget(m_sets, 3);
    layout->addWidget(m_filesHeading);
    layout->addWidget(m_files, 2);

    connect(m_sets, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                if (m_filling || !m_setsChoosable || current == nullptr)
                    return;
                emit setChosen(current->data(0, Qt::UserRole).toInt());
            });
    clear();
}

void BackupContentsView::setSetsChoosable(bool choosable)
{
    m_setsChoosable = choosable;
    m_sets->setSelectionMode(choosable ? QAbstractItemView::SingleSelection
                                       : QAbstractItemView::NoSelection);
}

void BackupContentsView::clear()
{
    m_status->setText(restore::kContentsHeading);
    m_sets->clear();
    m_files->clear();
    m_filesHeading->clear();
}

void BackupContentsView::showReading()
{
    clear();
    m_status->setText(restore::kReadingContents);
}

void BackupContentsView::showProblem(const QString& text)
{
    clear();
    m_status->setText(text);
}

void BackupContentsView::showContents(const BackupContents& contents)
{
    m_filling = true;
    m_sets->clear();
    for (const BackupSetHeader& set : contents.sets) {
        auto* item = new QTreeWidgetItem(
            m_sets, {QString::number(set.position), set.databaseName,
                     set.backupStartDate.toString(QStringLiteral("yyyy-M-d H:mm:ss")),
                     restore::sizeText(set.backupSize)});
        item->setData(0, Qt::UserRole, set.position);
    }
    selectPosition(contents.position);
    m_files->clear();
    for (const BackupFileEntry& file : contents.files) {
        auto* item =
            new QTreeWidgetItem(m_files, {file.logicalName, restore::dataFileType(file.type),
                                          file.physicalName.text()});
        item->setToolTip(kPathColumn, file.physicalName.text());
    }
    m_filesHeading->setText(contents.position > 0 ? restore::setFilesHeading(contents.position)
                                                  : QString());
    for (QTreeWidget* list : {m_sets, m_files})
        for (int c = 0; c + 1 < list->columnCount(); ++c)
            list->resizeColumnToContents(c);
    m_status->setText(restore::kContentsHeading);
    m_filling = false;
}

void BackupContentsView::selectPosition(int position)
{
    for (int i = 0; i < m_sets->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_sets->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == position) {
            m_sets->setCurrentItem(item);
            if (!m_setsChoosable)
                item->setSelected(false);
            // The restored set stands out in either list mode.
            for (int c = 0; c < m_sets->columnCount(); ++c) {
                QFont font = item->font(c);
                font.setBold(true);
                item->setFont(c, font);
            }
            return;
        }
    }
}

} // namespace corvane::ui
