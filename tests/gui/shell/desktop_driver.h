#pragma once
// Drives another program's windows the way a person does, through the X server and the window
// manager: windows found by title (xdotool), keys typed into the active window, clicks, and the
// window manager's close (wmctrl). For the tests that run the real program on a desktop of its
// own (support/gui/under_window_manager.sh).

#include <QString>
#include <QStringList>

namespace corvane::testing {

class DesktopDriver
{
public:
    // True where the desktop and the tools are there (CORVANE_WINDOW_MANAGER, xdotool, wmctrl).
    static bool available();

    // A window of process `pid` whose title is exactly `title` and which is not `other` (the
    // page before it, of the same title), waited for up to `timeoutMs`; 0 when none came.
    static qulonglong waitForWindow(qint64 pid, const QString& title, qulonglong other = 0,
                                    int timeoutMs = 20000);
    // Whether that window is still there.
    static bool hasWindow(qint64 pid, const QString& title);
    // Activates the window (the window manager gives it the keyboard) and waits until it has.
    static bool activate(qulonglong window);
    // Keys as xdotool names them ("Tab", "Return", "Down", "y"), to the active window.
    static void keys(const QStringList& names);
    static void type(const QString& text);
    // A left click at (x, y) inside the window.
    static void click(qulonglong window, int x, int y);
    // The close box: the window manager asks the window to close.
    static bool closeByWindowManager(qulonglong window);
    // A picture of the whole screen, for a failure's report (empty path: not taken).
    static void screenshot(const QString& path);
};

} // namespace corvane::testing
