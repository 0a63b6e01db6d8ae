// Wall time and batches sent for the server layer's listings, one connection check and a login
// time-out, against a sandbox on loopback. Prints one table of medians.
// Usage: bench_server [--quick] [--tables N,N...]
//   default tables 10000,100000; --quick: 10000 only and fewer repetitions. Creating the tables
//   in the sandbox takes most of the time (it grows faster than linearly with the table count).
#include "bulk_data.h"
#include "core/server/management_server.h"
#include "core/session/server_session.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace corvane;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;

namespace {

const QString saPassword = QStringLiteral("Sandbox#Pwd1");

struct Row
{
    std::string what;
    int runs = 0;
    double medianMs = 0;
    double serverMs = -1; // the sandbox's own time for the batch, when it logs one
    double batches = 0;
    std::string note;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

size_t toolBatches(const SandboxProcess& sandbox, double* lastServerMs = nullptr)
{
    size_t n = 0;
    for (const auto& e : sandbox.statementLog()) {
        if (e.app == "corvane") {
            ++n;
            if (lastServerMs)
                *lastServerMs = e.ms;
        }
    }
    return n;
}

Row measure(const std::string& what, SandboxProcess& sandbox, int runs,
            const std::function<void()>& call)
{
    std::vector<double> times, server;
    double batches = 0;
    for (int i = 0; i < runs; ++i) {
        const size_t before = toolBatches(sandbox);
        QElapsedTimer timer;
        timer.start();
        call();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        double serverMs = -1;
        const size_t after = toolBatches(sandbox, &serverMs);
        batches += double(after - before);
        if (after > before)
            server.push_back(serverMs);
    }
    return Row{what, runs, median(times), server.empty() ? -1 : median(server), batches / runs, {}};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool quick = false;
    std::vector<int> sizes = {10000, 100000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            quick = true;
            sizes = {10000};
        } else if (arg == "--tables" && i + 1 < argc) {
            sizes.clear();
            for (const QString& n : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(',')))
                sizes.push_back(n.toInt());
        }
    }
    const int runs = quick ? 5 : 15;
    QTemporaryDir home;
    setenv("CORVANE_HOME", home.path().toLocal8Bit().constData(), 1);

    corvane::testing::SandboxOptions options;
    options.ssrp = true;
    SandboxProcess sandbox(options);
    setenv("CORVANE_LOCAL_SERVER", sandbox.serverAddress().c_str(), 1);
    const std::string discovery = "127.0.0.1:" + std::to_string(sandbox.ssrpPort());
    setenv("CORVANE_DISCOVERY", discovery.c_str(), 1);

    for (int n : sizes) {
        std::fprintf(stderr, "creating %d tables...\n", n);
        QElapsedTimer setupTimer;
        setupTimer.start();
        createTables(sandbox, "T" + std::to_string(n), n);
        std::fprintf(stderr, "  %.1f s\n", double(setupTimer.elapsed()) / 1000);
    }

    const ProgramPlaces places = ProgramPlaces::ofThisProgram();
    ServerSession session(AppSettings::load(places.serverSettings()), places);
    const QString address = QString::fromStdString(sandbox.serverAddress());
    if (!session.tryConnect(address, QStringLiteral("sa"), saPassword)) {
        std::fprintf(stderr, "cannot connect: %s\n", session.lastError().toLocal8Bit().constData());
        return 1;
    }
    session.storeLogon(address, QStringLiteral("sa"), saPassword);

    std::vector<Row> rows;
    rows.push_back(measure("listDatabases", sandbox, runs,
                           [&] { session.server()->catalog().listDatabases(); }));
    for (int n : sizes) {
        const QString db = QStringLiteral("T%1").arg(n);
        size_t count = 0;
        Row r = measure("databaseTables (" + std::to_string(n) + " tables)", sandbox, runs,
                        [&] { count = session.server()->catalog().databaseTables(db).size(); });
        r.note = std::to_string(count) + " rows";
        rows.push_back(r);
    }
    rows.push_back(measure("checkConnection", sandbox, runs * 2, [&] {
        if (!session.checkConnection())
            std::fprintf(stderr, "check failed\n");
    }));
    {
        sandbox.runControl("SANDBOX LOGIN DELAY 15000");
        ServerSession late(AppSettings::load(places.serverSettings()), places);
        Row r = measure("login time-out (server never answers)", sandbox, 1,
                        [&] { late.tryConnect(address, QStringLiteral("sa"), saPassword); });
        r.note = "goal 10 000..11 000 ms";
        rows.push_back(r);
        sandbox.runControl("SANDBOX LOGIN DELAY 0");
    }

    std::printf("\n%-42s %5s %12s %12s %12s %8s  %s\n", "operation", "runs", "median ms",
                "server ms", "client ms", "batches", "note");
    for (const Row& r : rows) {
        const double client = r.serverMs >= 0 ? r.medianMs - r.serverMs : -1;
        std::printf("%-42s %5d %12.2f %12s %12s %8.1f  %s\n", r.what.c_str(), r.runs, r.medianMs,
                    r.serverMs >= 0 ? std::to_string(r.serverMs).substr(0, 8).c_str() : "-",
                    client >= 0 ? std::to_string(client).substr(0, 8).c_str() : "-", r.batches,
                    r.note.c_str());
    }
    std::printf("\nclient ms = wall time minus the sandbox's logged time for the batch (fetching "
                "and building the list).\n");
    return 0;
}
