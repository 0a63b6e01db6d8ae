// corvane-startup-probe: the program's own start-up path, instrumented for bench_startup.
//   corvane-startup-probe start   prints "shown" when the main window has painted first (the
//                                 splash's timer set to 0 ms), then exits
//   corvane-startup-probe logon   also opens the logon dialog (probe and discovery), logs on
//                                 as sa with the password read from stdin, and prints
//                                 "filled-ms N", "servers N", "logon-ms N", "peak-rss-kb N"
// The local server and discovery target come from CORVANE_LOCAL_SERVER / CORVANE_DISCOVERY.
#include "app/logon_dialog.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "core/session/server_session.h"
#include "scripted_prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reports the main window's first paint once.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<void()> then) : m_then(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, watched, m_then);
        }
        return false;
    }

private:
    std::function<void()> m_then;
    bool m_done = false;
};

void logOn(corvane::ServerSession& session, corvane::ui::Prompter& prompter,
           corvane::ui::MainWindow& window, const QString& password)
{
    QElapsedTimer clock;
    clock.start();
    corvane::ui::LogonDialog dialog(session, prompter, window, &window);
    std::printf("filled-ms %lld\n", static_cast<long long>(clock.elapsed()));
    std::printf("servers %d\n",
                dialog.findChild<QComboBox*>(QStringLiteral("cboSERVRList"))->count());
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("txtPWD"))->setText(password);
    clock.restart();
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    std::printf("logon-ms %lld\n", static_cast<long long>(clock.elapsed()));
    std::printf("logged-on %s\n", session.serverName().isEmpty() ? "no" : "yes");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool withLogon = argc > 1 && std::string(argv[1]) == "logon";
    std::string password;
    if (withLogon)
        std::getline(std::cin, password);

    const corvane::ProgramPlaces places = corvane::ProgramPlaces::ofThisProgram();
    corvane::ServerSession session(corvane::AppSettings::load(places.serverSettings()), places);
    corvane::testing::ScriptedPrompter prompter; // answers every message at once
    prompter.setFailureHandler([](const QString&) {});
    corvane::ui::MainWindow window(session, prompter);
    corvane::ui::SplashWindow splash(&window, std::chrono::milliseconds(0));
    FirstPaint firstPaint([&] {
        std::printf("shown\n");
        std::fflush(stdout);
        if (withLogon)
            logOn(session, prompter, window, QString::fromStdString(password));
        std::printf("peak-rss-kb %ld\n", peakRssKb());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    window.installEventFilter(&firstPaint);
    splash.start();
    return QApplication::exec();
}
