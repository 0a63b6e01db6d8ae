#include "app/splash_window.h"

#include "assets/assets.h"
#include "ui_splash_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace corvane::ui {

SplashWindow::SplashWindow(QWidget* next, std::chrono::milliseconds delay)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_next(next),
      m_timer(new QTimer(this))
{
    Ui::SplashWindow form;
    form.setupUi(this);
    assets::ensureLoaded();
    form.Image1->setPixmap(QPixmap(assets::kSplashPicture));
    setFixedSize(sizeHint());

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(delay);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SplashWindow::onTimer);
}

void SplashWindow::start()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    m_timer->start();
}

void SplashWindow::onTimer()
{
    m_timer->stop();
    if (m_next)
        m_next->show();
    close();
}

} // namespace corvane::ui
