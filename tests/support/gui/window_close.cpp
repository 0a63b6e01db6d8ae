#include "window_close.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#ifdef CORVANE_HAVE_QPA
#include <qpa/qwindowsysteminterface.h>
#endif

namespace corvane::testing {

bool canCloseBy(CloseBy how)
{
    switch (how) {
    case CloseBy::Close:
    case CloseBy::Escape:
        return true;
    case CloseBy::WindowSystem:
#ifdef CORVANE_HAVE_QPA
        return true;
#else
        return false;
#endif
    case CloseBy::WindowManager:
        return qEnvironmentVariableIsSet("CORVANE_WINDOW_MANAGER") &&
               !QStandardPaths::findExecutable(QStringLiteral("wmctrl")).isEmpty();
    }
    return false;
}

void sendClose(CloseBy how, QWidget* window)
{
    switch (how) {
    case CloseBy::Close:
        window->close();
        break;
    case CloseBy::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    case CloseBy::WindowSystem:
#ifdef CORVANE_HAVE_QPA
        QWindowSystemInterface::handleCloseEvent(window->windowHandle());
#endif
        break;
    case CloseBy::WindowManager:
        QProcess::startDetached(QStringLiteral("wmctrl"),
                                {QStringLiteral("-c"), window->windowTitle()});
        break;
    }
}

} // namespace corvane::testing
