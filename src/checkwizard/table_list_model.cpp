#include "checkwizard/table_list_model.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <algorithm>

namespace corvane::ui {

namespace {

constexpr int kTableListExtent = 300;

// The rows of a list box with a horizontal extent: as wide as the extent, text cut there.
class ExtentDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {kTableListExtent, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

} // namespace

void TableListModel::setNames(const QStringList& names)
{
    beginResetModel();
    m_names = names;
    endResetModel();
}

int TableListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant TableListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_names.at(index.row());
    return {};
}

void setUpTableListView(QListView* view, TableListModel* model)
{
    view->setModel(model);
    view->setItemDelegate(new ExtentDelegate(view));
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideNone);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

std::vector<int> highlightedRows(const QListView& view)
{
    std::vector<int> rows;
    const QItemSelectionModel* selection = view.selectionModel();
    if (selection == nullptr)
        return rows;
    for (const QItemSelectionRange& range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void highlightRows(QListView& view, const std::vector<int>& rows)
{
    QItemSelection selection;
    const QAbstractItemModel* model = view.model();
    for (size_t i = 0; i < rows.size();) {
        size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.select(model->index(rows[i], 0), model->index(rows[last], 0));
        i = last + 1;
    }
    view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

} // namespace corvane::ui
