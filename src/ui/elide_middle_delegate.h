#pragma once
// A column of paths: a path too long for its column is cut in the middle, so both its ends stay
// readable (the drive or share, and the file name with its time stamp, where two backups of one
// day differ). The view shows the whole path in the cell's tooltip.

#include <QStyledItemDelegate>

namespace corvane::ui {

class ElideMiddleDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace corvane::ui
