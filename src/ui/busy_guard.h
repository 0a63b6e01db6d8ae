#pragma once
// The hourglass for the lifetime of one scope: sets the wait cursor and disables the button that
// started the work, and puts both back however the scope ends.

#include <QPointer>
#include <QWidget>

namespace corvane::ui {

class BusyGuard
{
public:
    explicit BusyGuard(QWidget* button = nullptr);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // Puts the cursor and the button back now, before the scope ends (e.g. before a message box
    // that the operator should answer with the normal pointer). Idempotent.
    void release();
    // Takes the hourglass and the button up again after release(). Idempotent.
    void resume();
    bool isActive() const { return m_active; }

private:
    QPointer<QWidget> m_button;
    bool m_active = true;
};

} // namespace corvane::ui
