#include "ui/wrapped_label.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QtMath>

namespace corvane::ui {

void leaveRoomForDescenders(QLabel* label)
{
    const QFontMetricsF metrics(label->font());
    // Some fonts draw the underscore below their own descent.
    const qreal inkBelowDescent =
        metrics.tightBoundingRect(QStringLiteral("_gjpqy")).bottom() - metrics.descent();
    const int room = qMax(0, qCeil(inkBelowDescent)) + 1;
    const QMargins margins = label->contentsMargins();
    label->setContentsMargins(margins.left(), margins.top(), margins.right(), room);
}

} // namespace corvane::ui
