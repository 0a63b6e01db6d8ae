// A large database through backup, restore and the proof of a backup, with the sandbox's
// simulated delays off when it has the switch:
//   - the statements sent directly (bsqldb) against the floor of their data path: BACKUP (and
//     BACKUP WITH CHECKSUM) against dd writing the same bytes with fsync, RESTORE against dd
//     reading and writing them, RESTORE VERIFYONLY against reading them (cat > /dev/null);
//   - corvane-cli's backup, restore and prove-backup against bsqldb sending the statements of
//     their data path that the tool's own run sent (BACKUP, RESTORE DATABASE, VERIFYONLY, DBCC
//     CHECKDB, ALTER / DROP DATABASE), so the ratio is what the tool adds: connections,
//     checks, header reads, the backup log.
// Every ratio is the median of per-pair ratios (bench_table.h). The page cache is warm.
// Usage: bench_data_path [--quick]   (1 GiB; --quick: 64 MiB)
//
// bsqldb takes the password on its command line: a throwaway login made for the run only.

#include "bench_process.h"
#include "bench_table.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using corvane::bench::paired;
using corvane::bench::ratioRow;
using corvane::bench::runProcess;
using corvane::bench::timedProcess;
using corvane::testing::SandboxOptions;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;
using Argv = std::vector<std::string>;

constexpr int kPairs = 5;
const std::string kLogin = "bench";
const std::string kThrowawayPassword = "Bench#Throwaway-only";

void require(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_data_path: %s failed\n", what.c_str());
        std::exit(1);
    }
}

// Rows of 1 MB, doubled by INSERT ... SELECT until the table holds `megabytes` of them.
void fill(SandboxProcess& sandbox, int megabytes)
{
    TestConnection admin(sandbox.connectionString("sa", sandbox.options().saPassword));
    require(admin.execute("CREATE DATABASE [ZT001]").ok, "CREATE DATABASE");
    require(admin.execute("ALTER DATABASE [ZT001] SET RECOVERY SIMPLE").ok, "ALTER DATABASE");
    TestConnection db(sandbox.connectionString("sa", sandbox.options().saPassword, "ZT001"));
    require(db.execute("CREATE TABLE dbo.Big (v nvarchar(max) NULL)").ok, "CREATE TABLE");
    require(db.execute("INSERT INTO dbo.Big VALUES (REPLICATE(CAST(N'0123456789' AS "
                       "nvarchar(max)), 100000))")
                .ok,
            "INSERT");
    for (int rows = 1; rows < megabytes; rows *= 2)
        require(db.execute("INSERT INTO dbo.Big SELECT v FROM dbo.Big").ok, "INSERT SELECT");
}

// The statements of the data path among those logged from `first` on, as a bsqldb script.
std::string dataStatements(const SandboxProcess& sandbox, size_t first)
{
    static const char* const kinds[] = {"BACKUP ",      "RESTORE DATABASE", "RESTORE VERIFYONLY",
                                        "DBCC CHECKDB", "DROP DATABASE",    "ALTER DATABASE"};
    std::string script;
    const auto log = sandbox.statementLog();
    for (size_t i = first; i < log.size(); ++i)
        for (const char* kind : kinds)
            if (log[i].text.rfind(kind, 0) == 0) {
                script += log[i].text + "\ngo\n";
                break;
            }
    return script;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const int megabytes = quick ? 64 : 1024;
    if (std::system("command -v bsqldb > /dev/null 2>&1") != 0) {
        std::printf("(bsqldb missing: no data path rows)\n");
        return 0;
    }
    SandboxOptions options;
    options.logins.push_back({kLogin, kThrowawayPassword, true});
    const bool delaysOff =
        corvane::bench::sandboxHasDelaySwitch(corvane::testing::sandboxExecutablePath());
    if (delaysOff)
        options.extraArguments = {"--simulated-delays", "off"};
    SandboxProcess sandbox(options);
    std::printf("sandbox simulated delays: %s\n", delaysOff ? "off" : "on (no switch)");

    QTemporaryDir dir;
    const std::string home = dir.path().toStdString() + "/";
    const QString qhome = dir.path() + QLatin1Char('/');
    for (const char* file : {"Backup.mdb", "ztdb.sql"}) {
        QFile::copy(QStringLiteral(CORVANE_BUILD_BIN_DIR "/") + QLatin1String(file),
                    qhome + QLatin1String(file));
        QFile::setPermissions(qhome + QLatin1String(file), QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        QFile conf(qhome + QStringLiteral("freetds.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("[sandbox]\n\thost = 127.0.0.1\n\tport = %1\n\ttds version = "
                                  "7.4\n\tclient charset = UTF-8\n\tencryption = request\n")
                       .arg(sandbox.port())
                       .toUtf8());
    }
    setenv("CORVANE_HOME", home.c_str(), 1);
    setenv("CORVANE_LOCAL_SERVER", sandbox.serverAddress().c_str(), 1);
    setenv("CORVANE_DISCOVERY", "127.0.0.1:9", 1);
    setenv("CORVANE_PASSWORD", kThrowawayPassword.c_str(), 1);
    setenv("FREETDSCONF", (home + "freetds.conf").c_str(), 1);

    std::fprintf(stderr, "filling a database of %d MB...\n", megabytes);
    fill(sandbox, megabytes);
    {
        QFile script(qhome + QStringLiteral("ztdb.sql"));
        script.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(script.readAll());
        text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QString());
        TestConnection admin(sandbox.connectionString("sa", sandbox.options().saPassword));
        require(admin.execute(text.toStdString()).ok, "ZTDB");
        require(admin.execute("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'ZT001',N'总公司')").ok,
                "ZTDB row");
    }

    const Argv bsqldb{"bsqldb", "-S", "sandbox", "-U", kLogin, "-P", kThrowawayPassword, "-q"};
    const auto run = [](const Argv& a, const std::string& input = {}) {
        return [a, input] { return timedProcess(a, input); };
    };
    const std::string direct = home + "direct.bak";
    const std::string copy = home + "copy.out";
    const auto removing = [](const std::string& file, const std::function<double()>& then) {
        return [file, then] {
            std::filesystem::remove(file);
            return then();
        };
    };
    const std::string backupSql =
        "BACKUP DATABASE [ZT001] TO DISK = N'" + direct + "' WITH INIT\ngo\n";
    require(runProcess(bsqldb, backupSql).ok, "BACKUP");
    const double bytes = double(std::filesystem::file_size(direct));
    std::printf("backup file: %.1f MB\n", bytes / 1e6);
    // A fill that came out small would make every row below measure the wrong thing.
    require(bytes >= 0.9 * megabytes * 1024 * 1024, "a backup of the size asked for");
    const std::string size = std::to_string(megabytes) + " MB";
    const Argv ddWrite{"dd", "if=" + direct, "of=" + copy, "bs=1M", "conv=fsync", "status=none"};

    ratioRow("BACKUP, " + size + " (bsqldb)", "dd, fsync",
             paired(kPairs, run(bsqldb, backupSql), removing(copy, run(ddWrite))), 3);
    ratioRow("BACKUP WITH CHECKSUM, " + size + " (bsqldb)", "dd, fsync",
             paired(kPairs,
                    run(bsqldb, "BACKUP DATABASE [ZT001] TO DISK = N'" + direct +
                                    "' WITH INIT, CHECKSUM\ngo\n"),
                    removing(copy, run(ddWrite))),
             4);
    require(runProcess(bsqldb, backupSql).ok, "BACKUP");
    ratioRow("RESTORE, " + size + " (bsqldb)", "dd, read + fsync",
             paired(kPairs,
                    run(bsqldb, "RESTORE DATABASE [ZT001] FROM DISK = N'" + direct +
                                    "' WITH REPLACE\ngo\n"),
                    removing(copy, run(ddWrite))),
             3);
    ratioRow("RESTORE VERIFYONLY, " + size + " (bsqldb)", "cat > /dev/null",
             paired(kPairs, run(bsqldb, "RESTORE VERIFYONLY FROM DISK = N'" + direct + "'\ngo\n"),
                    run({"cat", direct})),
             3);
    std::filesystem::remove(copy);

    // The tool's runs, each against its own data statements sent directly. A backup writes
    // a file of its own each run (removed before the next); so does the direct script.
    const std::string cli = CORVANE_CLI_EXECUTABLE;
    const std::string folder = home + "backups/";
    std::filesystem::create_directories(folder);
    const std::string toolFile = folder + "tool.bak";
    const Argv backup{cli,        "--login", kLogin,   "backup",  "ZT001",
                      "--folder", folder,    "--file", "tool.bak"};
    const auto toolScript = [&](const Argv& command, const std::string& cleanUp) {
        if (!cleanUp.empty())
            std::filesystem::remove(cleanUp);
        const size_t first = sandbox.statementLog().size();
        require(runProcess(command).ok, command[3]);
        return dataStatements(sandbox, first);
    };
    const std::string backupScript = toolScript(backup, toolFile);
    ratioRow("corvane-cli backup, " + size, "bsqldb, its statements",
             paired(kPairs, removing(toolFile, run(backup)),
                    removing(toolFile, run(bsqldb, backupScript))),
             1.2);
    require(
        runProcess(bsqldb, "BACKUP DATABASE [ZT001] TO DISK = N'" + direct + "' WITH INIT\ngo\n")
            .ok,
        "BACKUP");
    const Argv restore{cli,     "--login", kLogin,  "restore",           "--over",
                       "ZT001", direct,    "--yes", "--no-safety-backup"};
    const std::string restoreScript = toolScript(restore, {});
    ratioRow("corvane-cli restore --over, " + size, "bsqldb, its statements",
             paired(kPairs, run(restore), run(bsqldb, restoreScript)), 1.2);
    const Argv prove{cli, "--login", kLogin, "prove-backup", direct};
    const std::string proveScript = toolScript(prove, {});
    ratioRow("corvane-cli prove-backup, " + size, "bsqldb, its statements",
             paired(kPairs, run(prove), run(bsqldb, proveScript)), 1.2);
    return 0;
}
