#include "restore/backup_log_model.h"

#include "restore/restore_texts.h"

namespace corvane::ui {

QString logDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QString::number(date.year()) + QLatin1Char('-') + QString::number(date.month()) +
           QLatin1Char('-') + QString::number(date.day());
}

BackupLogModel::BackupLogModel(std::vector<BackupLogEntry> entries, QObject* parent)
    : QAbstractTableModel(parent), m_entries(std::move(entries))
{
}

int BackupLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int BackupLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString BackupLogModel::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const BackupLogEntry& e = entry(row);
    switch (column) {
    case DateColumn:
        return logDateText(e.date);
    case FileColumn:
        return e.filePath;
    case AccountSetColumn:
        return e.accountSetName;
    case DatabaseColumn:
        return e.databaseName;
    case OperatorColumn:
        return e.operatorName;
    case IdColumn:
        return QString::number(e.id);
    default:
        return {};
    }
}

QVariant BackupLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() == IdColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant BackupLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case DateColumn:
        return restore::kDateHeader;
    case FileColumn:
        return restore::kFileHeader;
    case AccountSetColumn:
        return restore::kAccountSetHeader;
    case DatabaseColumn:
        return restore::kDatabaseHeader;
    case OperatorColumn:
        return restore::kOperatorHeader;
    case IdColumn:
        return restore::kIdHeader;
    default:
        return {};
    }
}

} // namespace corvane::ui
