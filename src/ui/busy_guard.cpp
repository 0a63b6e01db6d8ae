#include "ui/busy_guard.h"

#include <QApplication>

namespace corvane::ui {

BusyGuard::BusyGuard(QWidget* button) : m_button(button), m_active(false)
{
    resume();
}

void BusyGuard::resume()
{
    if (m_active)
        return;
    m_active = true;
    if (m_button)
        m_button->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyGuard::~BusyGuard()
{
    release();
}

void BusyGuard::release()
{
    if (!m_active)
        return;
    m_active = false;
    QApplication::restoreOverrideCursor();
    if (m_button)
        m_button->setEnabled(true);
}

} // namespace corvane::ui
