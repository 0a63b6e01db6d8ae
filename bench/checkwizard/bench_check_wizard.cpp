// bench_check_wizard: the check wizard against a sandbox on loopback.
//   page 2 filled (listing, sorting, both lists shown) and move-all both ways, with N tables;
//   page 4's client overhead per table: the run's wall time less the sandbox's logged time for
//   every statement it sent, per rebuilt table, on a small database with all tables chosen and
//   on the N-table database with all N chosen, stopped from the close box after a few seconds.
// Usage: bench_check_wizard [--quick] [--tables N] [--rebuilds K]
//   default N = 100000, K = 300; --quick: N = 10000, K = 100, fewer repetitions.
#include "bench_table.h"
#include "checkwizard/choose_tables_page.h"
#include "checkwizard/run_checks_page.h"
#include "core/check/check_wizard_state.h"
#include "core/session/server_session.h"
#include "recording_shell.h"
#include "scripted_prompter.h"
#include "test_bed.h"
#include "test_connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::testing;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// target <= 0: a figure for reading only.
void row(const std::string& what, int runs, double value, const char* unit, double target)
{
    if (target <= 0) {
        std::printf("| %-58s | %4d | %10.3f %-2s | %11s | %-4s |\n", what.c_str(), runs, value,
                    unit, "-", "");
        return;
    }
    std::printf("| %-58s | %4d | %10.3f %-2s | %8.1f %-2s | %-4s |\n", what.c_str(), runs, value,
                unit, target, unit, value < target ? "ok" : "SLOW");
    corvane::bench::valueRow("check wizard: " + what, value, unit, target, runs);
}

void createTables(const TestBed& bed, const std::string& db, int count)
{
    if (!bed.trySql("CREATE DATABASE [" + db + "]").ok) {
        std::fprintf(stderr, "cannot create %s\n", db.c_str());
        std::exit(1);
    }
    constexpr int perBatch = 2000;
    for (int start = 0; start < count; start += perBatch) {
        std::string sql;
        for (int i = start; i < std::min(count, start + perBatch); ++i)
            sql += "CREATE TABLE [T" + std::to_string(i) + "] ([id] int NOT NULL PRIMARY KEY);";
        const TestResult r = bed.trySql(sql, db);
        if (!r.ok) {
            std::fprintf(stderr, "creating tables failed at %d: %s\n", start,
                         describeFailure(r).c_str());
            std::exit(1);
        }
    }
}

// The sandbox's own time for the tool's statements logged since `from`.
double serverMs(const SandboxProcess& sandbox, size_t from, size_t* count = nullptr)
{
    const auto log = sandbox.statementLog();
    double ms = 0;
    size_t n = 0;
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].app == "corvane") {
            ms += log[i].ms;
            ++n;
        }
    }
    if (count != nullptr)
        *count = n;
    return ms;
}

struct Wizard
{
    explicit Wizard(const TestBed& bed) : session(bed.connectSession()) {}
    ui::DialogContext context()
    {
        return {.parent = nullptr,
                .shell = shell,
                .prompter = prompter,
                .session = *session,
                .places = session->places(),
                .delays = {.checkWizardStart = std::chrono::milliseconds(0)},
                .checkWizard = &state};
    }
    std::unique_ptr<ServerSession> session;
    RecordingShell shell;
    ScriptedPrompter prompter;
    CheckWizardState state;
};

void benchTablePage(const TestBed& bed, const QString& db, int tables, int runs)
{
    Wizard wizard(bed);
    wizard.state.chooseDatabase(db);
    std::vector<double> fill, selectAll, unselectAll;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        ui::ChooseTablesPage page(wizard.context());
        page.show();
        QApplication::processEvents(); // the first paint
        fill.push_back(double(timer.nsecsElapsed()) / 1e6);
        const auto* count = page.findChild<QLabel*>(QStringLiteral("lblSpareCount"));
        if (count->text() != QString::number(tables)) {
            std::fprintf(stderr, "page 2 shows %s tables\n", qPrintable(count->text()));
            std::exit(1);
        }
        const auto click = [&page](const char* button) {
            QElapsedTimer t;
            t.start();
            page.findChild<QPushButton*>(QLatin1String(button))->click();
            QApplication::processEvents();
            return double(t.nsecsElapsed()) / 1e6;
        };
        selectAll.push_back(click("cmdSelectAll"));
        unselectAll.push_back(click("cmdUnSelectAll"));
    }
    const std::string n = std::to_string(tables);
    row("page 2 filled and shown, " + n + " tables", runs, median(fill), "ms", 1000);
    row("page 2 >> (move all), " + n + " tables", runs, median(selectAll), "ms", 100);
    row("page 2 << (move all back), " + n + " tables", runs, median(unselectAll), "ms", 100);
}

// One run of page 4; with stopAfterMs the close box asks for a stop then (answered Yes).
struct RunFigures
{
    int rebuilt = 0;
    double wallMs = 0;
    double serverMs = 0;
    size_t statements = 0;
    double cpuMs = 0;    // this process, every thread: the client's own work whatever the wire does
    double uiCpuMs = -1; // the UI thread's share
};

double cpuMsOf(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double processCpuMs()
{
    return cpuMsOf(RUSAGE_SELF);
}

RunFigures runPage(const TestBed& bed, const QString& db, const QStringList& chosen,
                   int stopAfterMs)
{
    Wizard wizard(bed);
    wizard.state.chooseDatabase(db);
    wizard.state.tableNames = chosen;
    wizard.state.storeOptions({true, false, 0, false});
    if (stopAfterMs > 0)
        wizard.prompter.expectQuestion(QStringLiteral("检查正在进行。要在当前这一步完成后停止吗?"),
                                       true);
    const size_t logBefore = bed.sandbox().statementLog().size();
    QElapsedTimer timer;
    ui::RunChecksPage page(wizard.context());
    QTimer stopper;
    stopper.setSingleShot(true);
    stopper.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stopper, &QTimer::timeout, &page, [&page] { page.close(); });
    const double cpuBefore = processCpuMs();
    const double uiCpuBefore = cpuMsOf(RUSAGE_THREAD);
    timer.start();
    page.show();
    if (stopAfterMs > 0)
        stopper.start(stopAfterMs);
    // Woken by the run's own events, so its end is seen at once (a polling wait would add up to
    // its interval to the wall time).
    while (!page.hasRun()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (timer.elapsed() > 30 * 60 * 1000) {
            std::fprintf(stderr, "the run did not end\n");
            std::exit(1);
        }
    }
    RunFigures figures;
    figures.wallMs = double(timer.nsecsElapsed()) / 1e6;
    figures.cpuMs = processCpuMs() - cpuBefore;
    figures.uiCpuMs = cpuMsOf(RUSAGE_THREAD) - uiCpuBefore;
    figures.serverMs = serverMs(bed.sandbox(), logBefore, &figures.statements);
    const QString totals = page.report().section(QStringLiteral("个表重建索引成功!"), 0, 0);
    figures.rebuilt = totals.section(QStringLiteral("\r\n"), -1).trimmed().toInt();
    return figures;
}

void printRun(const std::string& what, const RunFigures& run)
{
    const double tables = std::max(1, run.rebuilt);
    row(what + ": wall less server", 1, (run.wallMs - run.serverMs) / tables, "ms", 0);
    row(what + ": client CPU", 1, run.cpuMs / tables, "ms", 0);
}

// What a run with tables costs beyond the same run without any: per rebuilt table.
void printMarginal(const std::string& what, const RunFigures& run, const RunFigures& none)
{
    const double tables = std::max(1, run.rebuilt - none.rebuilt);
    row(what + ": wall less server", 1,
        ((run.wallMs - run.serverMs) - (none.wallMs - none.serverMs)) / tables, "ms", 0.2);
    row(what + ": client CPU, for reading", 1, (run.cpuMs - none.cpuMs) / tables, "ms", 0);
    std::printf("|   %d tables rebuilt, %zu statements: wall %.0f ms, server %.0f ms, client CPU "
                "%.0f ms (UI thread %.0f ms); the baseline (%d tables): wall %.0f ms, server %.0f "
                "ms, CPU %.0f ms\n",
                run.rebuilt, run.statements, run.wallMs, run.serverMs, run.cpuMs, run.uiCpuMs,
                none.rebuilt, none.wallMs, none.serverMs, none.cpuMs);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int tables = 100000;
    int rebuilds = 300;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            tables = 10000;
            rebuilds = 100;
            runs = 3;
        } else if (arg == "--tables" && i + 1 < argc) {
            tables = std::atoi(argv[++i]);
        } else if (arg == "--rebuilds" && i + 1 < argc) {
            rebuilds = std::atoi(argv[++i]);
        }
    }

    TestBed bed{SandboxOptions{}};
    const QString big = QStringLiteral("BIG");
    const QString small = QStringLiteral("SMALL");
    std::fprintf(stderr, "creating %d tables...\n", tables);
    QElapsedTimer setup;
    setup.start();
    createTables(bed, "BIG", tables);
    createTables(bed, "SMALL", rebuilds);
    std::fprintf(stderr, "  %.1f s\n", double(setup.elapsed()) / 1000);

    std::printf("| %-58s | %4s | %13s | %11s | %-4s |\n", "measure", "runs", "median", "target",
                "");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(6, '-').c_str(),
                std::string(15, '-').c_str(), std::string(13, '-').c_str(),
                std::string(6, '-').c_str());
    benchTablePage(bed, big, tables, runs);

    // The same rebuilds called one after another on the server object, without the run or the
    // page: what the driver and the wire cost on their own.
    {
        const auto session = bed.connectSession();
        const size_t before = bed.sandbox().statementLog().size();
        RunFigures bare;
        const double cpuBefore = processCpuMs();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rebuilds; ++i)
            session->server()->maintenance().rebuildTableIndexes(small, QStringLiteral("dbo"),
                                                                 QStringLiteral("T%1").arg(i));
        bare.wallMs = double(timer.nsecsElapsed()) / 1e6;
        bare.cpuMs = processCpuMs() - cpuBefore;
        bare.serverMs = serverMs(bed.sandbox(), before, &bare.statements);
        bare.rebuilt = rebuilds;
        printRun("for reading: bare ALTER INDEX calls, no run, no page", bare);
    }

    QStringList smallNames;
    for (int i = 0; i < rebuilds; ++i)
        smallNames << QStringLiteral("T%1").arg(i);
    {
        const auto session = bed.connectSession();
        CheckRunRequest request;
        request.databaseName = small;
        request.rebuildIndexes = true;
        request.tableNames = smallNames;
        const size_t before = bed.sandbox().statementLog().size();
        RunFigures core;
        const double cpuBefore = processCpuMs();
        QElapsedTimer timer;
        timer.start();
        core.rebuilt = runChecks(*session, request).tablesRebuilt;
        core.wallMs = double(timer.nsecsElapsed()) / 1e6;
        core.cpuMs = processCpuMs() - cpuBefore;
        core.serverMs = serverMs(bed.sandbox(), before, &core.statements);
        printRun("for reading: the run alone, no page", core);
    }
    const QStringList noTable{QStringLiteral("no such table")};
    printMarginal("page 4, " + std::to_string(rebuilds) + " of " + std::to_string(rebuilds) +
                      " tables",
                  runPage(bed, small, smallNames, 0), runPage(bed, small, noTable, 0));

    QStringList bigNames;
    for (int i = 0; i < tables; ++i)
        bigNames << QStringLiteral("T%1").arg(i);
    // Its baseline is the same run stopped at once: the listing of every table and the count of
    // every chosen name are paid before the first rebuild either way.
    printMarginal("page 4, " + std::to_string(tables) + " chosen, stopped at 5 s",
                  runPage(bed, big, bigNames, 5000), runPage(bed, big, bigNames, 1));
    std::printf(
        "\npage 4 per table: the run less a baseline run (without tables, or stopped at once), "
        "per table rebuilt beyond the baseline;\nwall less server is the wall time less the "
        "sandbox's "
        "logged time, which leaves the wire's share in it (the bare calls show that floor);\n"
        "client CPU is this process's, every thread.\n");
    return 0;
}
