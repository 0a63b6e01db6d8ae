#include "ui/message_box_fit.h"

#include "ui/wrapped_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace corvane::ui {

namespace {

// The title bar also holds the window's icon and up to three buttons, each about a title bar's
// height wide, and some padding: five such squares beside the title's text.
constexpr int kTitleBarSquares = 5;

// The width the title bar needs to show the title uncut. Title bars mostly use a bold face.
int titleBarWidth(const QMessageBox& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int squares = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarSquares * squares;
}

} // namespace

void fitMessageBox(QMessageBox& box)
{
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        leaveRoomForDescenders(label);
    // The box fixes its own size from its layout when shown and ignores a minimum width set on
    // it; a spacer across the layout's columns is what that sizing takes in.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = titleBarWidth(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace corvane::ui
