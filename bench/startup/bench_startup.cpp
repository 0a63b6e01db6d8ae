// bench_startup: start-up time and memory of the GUI, printed as a table.
//   - time from process start to the main window's first paint (splash timer at 0 ms, so the
//     splash's 2 s are excluded), against a minimal Qt window's (minimal-qt-window) in pairs on
//     the same platform plugin (QT_QPA_PLATFORM: offscreen, or xcb under Xvfb);
//   - the logon dialog filled (local probe and discovery answered on loopback);
//   - peak resident memory after a logon.
// Runs corvane-startup-probe (beside this program) against a sandbox of its own.
#include "bench_table.h"
#include "sandbox_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

struct Run
{
    double shownMs = -1;
    std::map<QByteArray, long> values;
    bool ok = false;
};

Run runProbe(const QString& probe, const QProcessEnvironment& env, bool logon,
             const QByteArray& password)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice()); // the offscreen plugin's chatter
    QElapsedTimer clock;
    clock.start();
    process.start(probe, {logon ? QStringLiteral("logon") : QStringLiteral("start")});
    if (!process.waitForStarted(10000))
        return {};
    if (logon) {
        process.write(password + '\n');
        process.closeWriteChannel();
    }
    Run run;
    QByteArray pending;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (!process.canReadLine() && !process.waitForReadyRead(30000))
            break;
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line == "shown")
                run.shownMs = double(clock.nsecsElapsed()) / 1e6;
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                run.values[parts[0]] = parts[1] == "yes" ? 1 : parts[1].toLong();
        }
    }
    process.waitForFinished(30000);
    run.ok =
        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && run.shownMs >= 0;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 15;
    const QString probe =
        QCoreApplication::applicationDirPath() + QStringLiteral("/corvane-startup-probe");

    // sa without a password, so the dialog's opening probe gets in and discovery runs too.
    corvane::testing::SandboxProcess sandbox(
        {.saPassword = "", .ssrp = true, .ssrpExtra = {"BRANCHHOST\\ACCOUNTS", "(local)"}});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
    env.insert(QStringLiteral("CORVANE_LOCAL_SERVER"),
               QString::fromStdString(sandbox.serverAddress()));
    env.insert(QStringLiteral("CORVANE_DISCOVERY"),
               QStringLiteral("127.0.0.1:%1").arg(sandbox.ssrpPort()));
    const QByteArray password = QByteArray::fromStdString(sandbox.options().saPassword);

    // The program's start against a minimal Qt window's, in pairs (bench_table.h).
    std::vector<double> shown;
    const QString minimal =
        QCoreApplication::applicationDirPath() + QStringLiteral("/minimal-qt-window");
    const auto started = corvane::bench::paired(
        runs,
        [&] {
            const Run run = runProbe(probe, env, false, {});
            if (run.ok)
                shown.push_back(run.shownMs);
            return run.ok ? run.shownMs : -1.0;
        },
        [&] {
            const Run run = runProbe(minimal, env, false, {});
            return run.ok ? run.shownMs : -1.0;
        });
    if (!started.ok) {
        std::fprintf(stderr, "a start-up run failed\n");
        return 1;
    }
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    corvane::bench::ratioRow("GUI start to first paint (" + platform.toStdString() + ")",
                             "minimal Qt window", started, 1.3);
    std::vector<double> filled, logon, rss;
    for (int i = 0; i < std::max(3, runs / 3); ++i) {
        Run run = runProbe(probe, env, true, password);
        // (Local), SANDBOX and BRANCHHOST\ACCOUNTS: the probe got in and discovery answered.
        if (!run.ok || run.values["logged-on"] != 1 || run.values["servers"] != 3) {
            std::fprintf(stderr, "logon run %d failed\n", i);
            return 1;
        }
        filled.push_back(double(run.values["filled-ms"]));
        logon.push_back(double(run.values["logon-ms"]));
        rss.push_back(double(run.values["peak-rss-kb"]) / 1024.0);
    }

    auto row = [](const char* what, const std::vector<double>& v, const char* unit,
                  const char* target) {
        std::printf("%-44s %9.1f %9.1f %9.1f %-3s %s\n", what, median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                    unit, target);
    };
    std::printf("%-44s %9s %9s %9s %-3s %s\n", "measure", "median", "min", "max", "", "target");
    row("process start -> main window painted", shown, "ms", "< 150 ms");
    std::printf("%-44s %9.1f %9s %9s %-3s\n", "minimal Qt window, start -> painted", started.peerMs,
                "", "", "ms");
    row("logon dialog filled (probe + discovery)", filled, "ms", "< 1500 ms");
    row("logon (connect pressed -> dialog closed)", logon, "ms", "");
    row("peak resident memory after a logon", rss, "MB", "< 80 MB");
    corvane::bench::valueRow("logon dialog filled (" + platform.toStdString() + ")", median(filled),
                             "ms", 1500, int(filled.size()));
    corvane::bench::valueRow("peak memory after a logon (" + platform.toStdString() + ")",
                             median(rss), "MB", 80, int(rss.size()));
    std::printf("(%d start-up runs, %zu logon runs; QT_QPA_PLATFORM=%s)\n", runs, filled.size(),
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    return 0;
}
