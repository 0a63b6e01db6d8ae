#pragma once
// frmCover: the borderless product picture shown first; after its delay it shows the next
// window and closes itself.

#include <QWidget>
#include <chrono>

class QTimer;

namespace corvane::ui {

class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDelay{2000};

    explicit SplashWindow(QWidget* next, std::chrono::milliseconds delay = kDefaultDelay);

    // Shows the splash and starts Timer1.
    void start();

private:
    void onTimer();

    QWidget* m_next;
    QTimer* m_timer;
};

} // namespace corvane::ui
