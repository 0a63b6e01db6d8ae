#pragma once
// One list of the table page: a model over sorted names and the list view that shows it,
// with extended selection and a horizontal extent of 300 pixels, as long names need.

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

class QListView;

namespace corvane::ui {

class TableListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(const QStringList& names);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList m_names;
};

// Puts the view over `model`: every row as wide as the extent, so that the view scrolls sideways
// over 300 pixels when it is narrower; uniform rows, so that 100 000 of them lay out at once.
void setUpTableListView(QListView* view, TableListModel* model);

// The highlighted rows of a view, ascending.
std::vector<int> highlightedRows(const QListView& view);
// Highlights these rows (ascending), and only these.
void highlightRows(QListView& view, const std::vector<int>& rows);

} // namespace corvane::ui
