// minimal-qt-window: the floor bench_startup compares the program's start with. A main window
// with a menu, a toolbar, a status bar and a label, nothing else; prints "shown" at its first
// paint, then exits.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cstdio>

namespace {

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("shown\n");
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("系统"))->addAction(QStringLiteral("退出"));
    window.addToolBar(QStringLiteral("工具"))->addAction(QStringLiteral("备份"));
    window.statusBar()->showMessage(QStringLiteral("就绪"));
    auto* label = new QLabel(QStringLiteral("账套"));
    window.setCentralWidget(label);
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
