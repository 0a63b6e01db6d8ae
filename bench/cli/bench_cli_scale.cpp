// corvane-cli's listings as they grow, each next to its peer on the same data in the same run:
// `tables` (text and --json) against FreeTDS's bsqldb on the same query with compact output
// (-q -t '\t'), `backup-log` against the sqlite3 shell (its text and its -json), at 1 000,
// 10 000 and 100 000 rows (--quick: up to 10 000); bsqldb's own growth from 10 000 to 100 000
// tables; `check DB --reindex T` on the largest database against bsqldb sending the statements
// the run asked the server for. Both sides connect with encryption requested (the sandbox
// offers none): the tool's probe connection after its logon counts as its cost, as it is.
// Every ratio is the median of per-pair ratios (bench_table.h); peak memory from one run each.
//
// bsqldb takes the password on its command line: a throwaway login made for the run only.

#include "bench_process.h"
#include "bench_table.h"
#include "bulk_data.h"
#include "sandbox_process.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using corvane::bench::paired;
using corvane::bench::ratioRow;
using corvane::bench::runProcess;
using corvane::bench::timedProcess;
using corvane::testing::SandboxOptions;
using corvane::testing::SandboxProcess;

constexpr int kPairs = 7;
const std::string kLogin = "bench";
const std::string kThrowawayPassword = "Bench#Throwaway-only";
using Argv = std::vector<std::string>;

// Peak resident memory of one run, in MB (peak_memory prints KiB as its last line).
double peakMb(const Argv& argv, const std::string& input)
{
    Argv wrapped{PEAK_MEMORY_EXECUTABLE};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    const std::string err = runProcess(wrapped, input).err;
    const size_t last = err.find_last_of('\n', err.size() >= 2 ? err.size() - 2 : 0);
    return std::atof(err.c_str() + (last == std::string::npos ? 0 : last + 1)) / 1024.0;
}

void memoryLine(const char* what, int rows, const Argv& tool, const Argv& peer,
                const std::string& peerInput)
{
    std::printf("peak memory  %-22s %7d rows: tool %6.1f MB, peer %6.1f MB\n", what, rows,
                peakMb(tool, {}), peakMb(peer, peerInput));
}

std::string tablesQuery(const std::string& db)
{
    return "SELECT s.name, t.name, t.is_ms_shipped FROM [" + db + "].sys.tables AS t JOIN [" + db +
           "].sys.schemas AS s ON s.schema_id = t.schema_id ORDER BY t.name, s.name\n";
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const std::vector<int> sizes =
        quick ? std::vector<int>{1000, 10000} : std::vector<int>{1000, 10000, 100000};
    SandboxOptions options;
    options.logins.push_back({kLogin, kThrowawayPassword, true});
    const std::string sandboxExe = corvane::testing::sandboxExecutablePath();
    const bool delaysOff = corvane::bench::sandboxHasDelaySwitch(sandboxExe);
    if (delaysOff)
        options.extraArguments = {"--simulated-delays", "off"};
    SandboxProcess sandbox(options);

    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    QFile::copy(QStringLiteral(CORVANE_BUILD_BIN_DIR "/Backup.mdb"),
                home + QStringLiteral("Backup.mdb"));
    QFile::setPermissions(home + QStringLiteral("Backup.mdb"),
                          QFile::ReadOwner | QFile::WriteOwner);
    {
        // The tool's default Encryption=request, and the same asked of bsqldb.
        QFile conf(home + QStringLiteral("freetds.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("[sandbox]\n\thost = 127.0.0.1\n\tport = %1\n\ttds version = "
                                  "7.4\n\tclient charset = UTF-8\n\tencryption = request\n")
                       .arg(sandbox.port())
                       .toUtf8());
    }
    setenv("CORVANE_HOME", home.toLocal8Bit().constData(), 1);
    setenv("CORVANE_LOCAL_SERVER", sandbox.serverAddress().c_str(), 1);
    setenv("CORVANE_DISCOVERY", "127.0.0.1:9", 1);
    setenv("CORVANE_PASSWORD", kThrowawayPassword.c_str(), 1);
    setenv("FREETDSCONF", QString(home + QStringLiteral("freetds.conf")).toLocal8Bit().constData(),
           1);
    const std::string cli = CORVANE_CLI_EXECUTABLE;
    const bool haveSqlite = std::system("command -v sqlite3 > /dev/null 2>&1") == 0;
    const bool haveBsqldb = std::system("command -v bsqldb > /dev/null 2>&1") == 0;
    std::printf("sandbox simulated delays: %s\n", delaysOff ? "off" : "on (no switch)");

    const Argv bsqldb{"bsqldb",           "-S", "sandbox", "-U", kLogin, "-P",
                      kThrowawayPassword, "-q", "-t",      "\\t"};
    const auto run = [](const Argv& a, const std::string& input = {}) {
        return [a, input] { return timedProcess(a, input); };
    };
    for (int rows : sizes) {
        std::string db = "T"; // appended: GCC 12 -O3 warns (-Wrestrict) on "T" + std::to_string
        db += std::to_string(rows);
        std::fprintf(stderr, "creating %d tables...\n", rows);
        corvane::testing::createTables(sandbox, db, rows);
        if (!haveBsqldb)
            continue;
        const std::string query = tablesQuery(db);
        const std::string size = std::to_string(rows);
        const Argv text{cli, "--login", kLogin, "tables", db};
        const Argv json{cli, "--login", kLogin, "--json", "tables", db};
        ratioRow("tables, " + size + " tables", "bsqldb -q -t '\\t'",
                 paired(kPairs, run(text), run(bsqldb, query)), 1.2);
        ratioRow("tables --json, " + size + " tables", "bsqldb -q -t '\\t'",
                 paired(kPairs, run(json), run(bsqldb, query)), 1.2);
        memoryLine("tables", rows, text, bsqldb, query);
        memoryLine("tables --json", rows, json, bsqldb, query);
    }
    if (haveBsqldb && !quick) {
        // The server's side of the listing: 100 000 tables against 10 000, the same client.
        ratioRow(
            "bsqldb listing 100 000 tables", "10 000 tables",
            paired(kPairs, run(bsqldb, tablesQuery("T100000")), run(bsqldb, tablesQuery("T10000"))),
            11);
    }
    if (haveBsqldb) {
        // One table rebuilt in the largest database: the run against the statements it asked
        // the server for (the rebuild and the checkpoint), sent directly.
        const std::string db = "T" + std::to_string(sizes.back());
        const Argv check{cli, "--login", kLogin, "check", db, "--reindex", "T5"};
        const size_t before = sandbox.statementLog().size();
        if (!runProcess(check).ok)
            std::fprintf(stderr, "check failed\n");
        std::string work;
        const auto log = sandbox.statementLog();
        for (size_t i = before; i < log.size(); ++i)
            std::printf("check's statement: %8.2f ms  %.90s\n", log[i].ms, log[i].text.c_str());
        for (size_t i = before; i < log.size(); ++i)
            if (log[i].text.rfind("ALTER INDEX", 0) == 0 ||
                log[i].text.find("CHECKPOINT") != std::string::npos)
                work += log[i].text + "\ngo\n";
        ratioRow("check --reindex T5, " + std::to_string(sizes.back()) + " tables",
                 "bsqldb, its statements", paired(5, run(check), run(bsqldb, work)), 1.5);
    }

    const QString log = home + QStringLiteral("Backup.mdb");
    const std::string logPath = log.toStdString();
    const std::string logQuery =
        "SELECT id,[Date],FilePath,ZTName,DBName,Operator,Position FROM Log ORDER BY id DESC";
    for (int rows : sizes) {
        corvane::testing::fillBackupLog(log, rows);
        if (!haveSqlite)
            continue;
        const std::string size = std::to_string(rows);
        const Argv text{cli, "backup-log"};
        const Argv json{cli, "--json", "backup-log"};
        const Argv sqlite{"sqlite3", logPath, logQuery};
        const Argv sqliteJson{"sqlite3", "-json", logPath, logQuery};
        ratioRow("backup-log, " + size + " rows", "sqlite3", paired(kPairs, run(text), run(sqlite)),
                 2.0);
        ratioRow("backup-log --json, " + size + " rows", "sqlite3 -json",
                 paired(kPairs, run(json), run(sqliteJson)), 2.0);
        memoryLine("backup-log", rows, text, sqlite, {});
        memoryLine("backup-log --json", rows, json, sqliteJson, {});
    }
    if (!haveSqlite || !haveBsqldb)
        std::printf("(peers missing: %s%s)\n", haveSqlite ? "" : "sqlite3 ",
                    haveBsqldb ? "" : "bsqldb");
    return 0;
}
