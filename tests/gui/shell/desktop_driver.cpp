#include "desktop_driver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace corvane::testing {
namespace {

QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    if (qEnvironmentVariableIsSet("CORVANE_DESKTOP_TRACE"))
        qInfo("%s %s -> %d %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
              finished ? process.exitCode() : -1,
              qPrintable(QString::fromUtf8(process.readAllStandardError())));
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList windowsOf(qint64 pid, const QString& title)
{
    // xdotool matches a POSIX regular expression: the title's ASCII specials are quoted (not
    // the Chinese characters: a backslash before a multibyte character breaks the match).
    QString pattern = QStringLiteral("^");
    for (const QChar c : title) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('$');
    const QString out =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), pattern});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

bool DesktopDriver::available()
{
    return qEnvironmentVariableIsSet("CORVANE_WINDOW_MANAGER") &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("wmctrl")).isEmpty();
}

qulonglong DesktopDriver::waitForWindow(qint64 pid, const QString& title, qulonglong other,
                                        int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        for (const QString& found : windowsOf(pid, title)) {
            if (found.toULongLong() != other)
                return found.toULongLong();
        }
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

bool DesktopDriver::hasWindow(qint64 pid, const QString& title)
{
    return !windowsOf(pid, title).isEmpty();
}

bool DesktopDriver::activate(qulonglong window)
{
    bool ok = false;
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)}, &ok);
    return ok;
}

void DesktopDriver::keys(const QStringList& names)
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
    arguments += names;
    run(QStringLiteral("xdotool"), arguments);
}

void DesktopDriver::type(const QString& text)
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

void DesktopDriver::click(qulonglong window, int x, int y)
{
    run(QStringLiteral("xdotool"),
        // No --sync: it waits for the pointer to move, forever when it is already there.
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
         QString::number(x), QString::number(y), QStringLiteral("sleep"), QStringLiteral("0.2"),
         QStringLiteral("click"), QStringLiteral("1")});
}

bool DesktopDriver::closeByWindowManager(qulonglong window)
{
    bool ok = false;
    run(QStringLiteral("wmctrl"),
        {QStringLiteral("-i"), QStringLiteral("-c"),
         QStringLiteral("0x") + QString::number(window, 16)},
        &ok);
    return ok;
}

void DesktopDriver::screenshot(const QString& path)
{
    if (path.isEmpty())
        return;
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

} // namespace corvane::testing
