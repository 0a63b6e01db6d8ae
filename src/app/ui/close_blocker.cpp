#include "app/ui/close_blocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace corvane::ui {

CloseBlocker::CloseBlocker()
{
    QCoreApplication::instance()->installEventFilter(this);
}

CloseBlocker::~CloseBlocker()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool CloseBlocker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow())
        return false;
    event->ignore();
    return true;
}

} // namespace corvane::ui
