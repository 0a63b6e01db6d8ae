#pragma once
// The ways a person closes a window, for the tests of what a dialog does when it is closed during
// a run: its own close(), Esc, a close queued by the window system and, on a desktop with a
// window manager (support/gui/under_window_manager.sh), the window manager's close.

#include <QMetaType>

class QWidget;

namespace corvane::testing {

enum class CloseBy
{
    Close,         // QWidget::close(), as the dialog's own code closes
    Escape,        // the Esc key
    WindowSystem,  // a close event from the platform, queued as the window system queues it
    WindowManager, // wmctrl asks the window manager to close the window, by its title
};

// The ways this build and this session can send: the window system's close needs Qt's private
// window-system interface, the window manager's a desktop (CORVANE_WINDOW_MANAGER) and wmctrl.
bool canCloseBy(CloseBy how);
// Sends the close; the window's title must be unique on the desktop for the window manager's.
void sendClose(CloseBy how, QWidget* window);

} // namespace corvane::testing

Q_DECLARE_METATYPE(corvane::testing::CloseBy)
