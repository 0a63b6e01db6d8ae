#include "app/main_window.h"
#include "app/splash_window.h"
#include "core/session/process_protection.h"
#include "core/session/server_session.h"
#include "ui/qt_prompter.h"
#include "ui/qt_translation.h"

#include <QApplication>

int main(int argc, char** argv)
{
    corvane::protectProcessMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(corvane::ProgramPlaces::applicationName());
    // Before the first window, so every box and picker has Qt's texts in Chinese (or English
    // when the translation file is missing).
    corvane::ui::installQtChineseTranslation();

    const corvane::ProgramPlaces places = corvane::ProgramPlaces::ofThisProgram();
    corvane::ServerSession session(corvane::AppSettings::load(places.serverSettings()), places);
    corvane::ui::QtPrompter prompter;
    corvane::ui::MainWindow window(session, prompter);
    corvane::ui::SplashWindow splash(&window);
    splash.start();
    return QApplication::exec();
}
