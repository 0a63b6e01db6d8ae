// corvane-cli's whole-process wall time next to FreeTDS's bsqldb (compact output) and tsql
// running the same query against one sandbox, both asking for encryption as the tool does, as
// medians of per-pair ratios measured in the same run; then backup-all over 50
// account sets, per set beyond what the server itself spent (its statement log).
//
// FreeTDS's clients take the password on their command line, so this uses a throwaway login
// made for the run only.

#include "bench_table.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using corvane::testing::SandboxOptions;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;

const QString kLogin = QStringLiteral("bench");
const QString kThrowawayPassword = QStringLiteral("Bench#Throwaway-only");
const QString kDatabasesQuery =
    QStringLiteral("SELECT name FROM sys.databases ORDER BY database_id");
const QString kTablesQuery = QStringLiteral(
    "SELECT s.name, t.name, t.is_ms_shipped FROM [ZT_A].sys.tables AS t JOIN [ZT_A].sys.schemas "
    "AS s ON s.schema_id = t.schema_id ORDER BY t.name, s.name");
constexpr int kRuns = 15;
constexpr int kAccountSets = 50;

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

struct Program
{
    QString executable;
    QStringList arguments;
    QByteArray input; // written to standard input
};

// Wall time of the whole process, start to exit, in milliseconds.
double runOnce(const Program& program, const QProcessEnvironment& environment, bool* ok)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program.executable, program.arguments);
    process.waitForStarted();
    if (!program.input.isEmpty())
        process.write(program.input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (%d): %s\n", qPrintable(program.executable),
                     process.exitCode(), errors.constData());
        *ok = false;
    }
    return ms;
}

// Medians of the programs run in turn, round after round, so that a change of the machine's load
// falls on all of them alike.
std::vector<double> interleavedMedians(const std::vector<Program>& programs,
                                       const QProcessEnvironment& environment, bool* ok)
{
    std::vector<std::vector<double>> samples(programs.size());
    for (const Program& program : programs)
        runOnce(program, environment, ok); // warm the page cache
    for (int i = 0; i < kRuns; ++i)
        for (size_t p = 0; p < programs.size(); ++p)
            samples[p].push_back(runOnce(programs[p], environment, ok));
    std::vector<double> medians;
    for (auto& s : samples)
        medians.push_back(median(s));
    return medians;
}

void execute(SandboxProcess& sandbox, const std::string& sql,
             const std::string& database = "master")
{
    TestConnection connection(sandbox.connectionString("sa", "Sandbox#Pwd1", database));
    if (!connection.execute(sql).ok)
        std::fprintf(stderr, "setup failed: %s\n", sql.c_str());
}

void copyFromBin(const QString& relative, const QString& home)
{
    const QString source = QStringLiteral(CORVANE_BUILD_BIN_DIR "/") + relative;
    QDir().mkpath(QFileInfo(home + relative).absolutePath());
    QFile::copy(source, home + relative);
    QFile::setPermissions(home + relative, QFile::ReadOwner | QFile::WriteOwner);
}

// The time between one statement's end and the next one's start, summed over the statements
// from `firstEntry` on: what the client spent between its requests (the log's times have
// millisecond resolution, so each gap is within a millisecond).
double clientGapsMsSince(const SandboxProcess& sandbox, size_t firstEntry)
{
    QFile file(QString::fromStdString(sandbox.statementLogPath().string()));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    double total = 0;
    QDateTime previousEnd;
    for (qsizetype i = qsizetype(firstEntry); i < lines.size(); ++i) {
        const QJsonObject entry = QJsonDocument::fromJson(lines[i]).object();
        if (entry.isEmpty())
            continue;
        const QDateTime start = QDateTime::fromString(
            entry.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        const double ms = entry.value(QStringLiteral("ms")).toDouble();
        if (previousEnd.isValid())
            total += std::max(0.0, double(previousEnd.msecsTo(start)));
        previousEnd = start.addMSecs(qint64(ms + 0.5));
    }
    return total;
}

double serverMsSince(const SandboxProcess& sandbox, size_t firstEntry)
{
    double total = 0;
    const auto log = sandbox.statementLog();
    for (size_t i = firstEntry; i < log.size(); ++i)
        total += log[i].ms;
    return total;
}

} // namespace

int main()
{
    SandboxOptions options;
    options.logins.push_back({kLogin.toStdString(), kThrowawayPassword.toStdString(), true});
    SandboxProcess sandbox(options);
    execute(sandbox, "CREATE DATABASE [ZT_A]");
    execute(sandbox, "CREATE SCHEMA acc", "ZT_A");
    execute(sandbox, "CREATE TABLE dbo.Customer (id int NOT NULL PRIMARY KEY, name nvarchar(40))",
            "ZT_A");
    execute(sandbox, "CREATE TABLE acc.Voucher (id int NOT NULL PRIMARY KEY, amount int)", "ZT_A");

    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    copyFromBin(QStringLiteral("ztdb.sql"), home);
    copyFromBin(QStringLiteral("Backup.mdb"), home);
    const QString freetdsConf = home + QStringLiteral("freetds.conf");
    {
        QFile conf(freetdsConf);
        conf.open(QIODevice::WriteOnly);
        conf.write(
            QStringLiteral("[sandbox]\n\thost = 127.0.0.1\n\tport = %1\n\ttds version = 7.4\n"
                           "\tclient charset = UTF-8\n\tencryption = request\n")
                .arg(sandbox.port())
                .toUtf8());
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_HOME"), home);
    environment.insert(QStringLiteral("CORVANE_LOCAL_SERVER"),
                       QString::fromStdString(sandbox.serverAddress()));
    environment.insert(QStringLiteral("CORVANE_DISCOVERY"), QStringLiteral("127.0.0.1:9"));
    environment.insert(QStringLiteral("CORVANE_PASSWORD"), kThrowawayPassword);
    environment.insert(QStringLiteral("FREETDSCONF"), freetdsConf);

    const QString cli = QStringLiteral(CORVANE_CLI_EXECUTABLE);
    const QStringList cliLogin{QStringLiteral("--login"), kLogin};
    const QStringList freetdsLogin{QStringLiteral("-S"), QStringLiteral("sandbox"),
                                   QStringLiteral("-U"), kLogin,
                                   QStringLiteral("-P"), kThrowawayPassword};
    const auto bsqldb = [&](const QString& query) {
        return Program{QStringLiteral("bsqldb"),
                       freetdsLogin + QStringList{QStringLiteral("-q"), QStringLiteral("-t"),
                                                  QStringLiteral("\\t")},
                       query.toUtf8() + '\n'};
    };
    const auto tsql = [&](const QString& query) {
        return Program{QStringLiteral("tsql"),
                       freetdsLogin + QStringList{QStringLiteral("-o"), QStringLiteral("q")},
                       query.toUtf8() + "\ngo\nexit\n"};
    };

    bool ok = true;
    const auto timed = [&](const Program& program) {
        return [&, program] {
            bool fine = true;
            const double ms = runOnce(program, environment, &fine);
            ok = ok && fine;
            return fine ? ms : -1.0;
        };
    };
    const auto measure = [&](const char* what, const QStringList& command, const QString& query) {
        const auto vsBsqldb = corvane::bench::paired(kRuns, timed({cli, cliLogin + command, {}}),
                                                     timed(bsqldb(query)));
        const auto vsTsql =
            corvane::bench::paired(kRuns, timed({cli, cliLogin + command, {}}), timed(tsql(query)));
        corvane::bench::ratioRow(what, "bsqldb -q -t '\\t'", vsBsqldb, 1.2);
        std::printf("%s: corvane-cli %.2f ms, bsqldb %.2f ms, tsql %.2f ms (cli / tsql %.2f)\n",
                    what, vsBsqldb.toolMs, vsBsqldb.peerMs, vsTsql.peerMs, vsTsql.ratio);
    };
    measure("databases", {QStringLiteral("databases")}, kDatabasesQuery);
    measure("tables ZT_A", {QStringLiteral("tables"), QStringLiteral("ZT_A")}, kTablesQuery);

    // backup-all over 50 account sets.
    for (int i = 1; i <= kAccountSets; ++i)
        execute(
            sandbox,
            QStringLiteral("CREATE DATABASE [ZT%1]").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    {
        QFile script(home + QStringLiteral("ztdb.sql"));
        script.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(script.readAll());
        text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QString());
        execute(sandbox, text.toStdString());
    }
    for (int i = 1; i <= kAccountSets; ++i)
        execute(sandbox,
                QStringLiteral("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'ZT%1',N'账套%1')")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .toStdString());
    const QString folder = home + QStringLiteral("backups/");
    QDir().mkpath(folder);

    const double listing = interleavedMedians(
        {{cli, cliLogin + QStringList{QStringLiteral("account-sets")}, {}}}, environment, &ok)[0];
    // Three whole runs (each adds one more backup set to every file); the median run counts.
    struct BackupRun
    {
        double wall, server, gaps;
    };
    std::vector<BackupRun> backupRuns;
    for (int run = 0; run < 3; ++run) {
        const size_t logStart = sandbox.statementLog().size();
        const double wall = runOnce({cli,
                                     cliLogin + QStringList{QStringLiteral("backup-all"),
                                                            QStringLiteral("--folder"), folder},
                                     {}},
                                    environment, &ok);
        backupRuns.push_back(
            {wall, serverMsSince(sandbox, logStart), clientGapsMsSince(sandbox, logStart)});
    }
    std::sort(backupRuns.begin(), backupRuns.end(),
              [](const auto& x, const auto& y) { return x.wall - x.server < y.wall - y.server; });
    const double backupAll = backupRuns[1].wall;
    const double serverMs = backupRuns[1].server;
    const double gapsPerSet = backupRuns[1].gaps / kAccountSets;
    const double perSet = (backupAll - listing - serverMs) / kAccountSets;

    std::printf("\nbackup-all over %d account sets (ms)\n\n", kAccountSets);
    std::printf("| %-40s | %10s |\n", "figure", "ms");
    std::printf("|------------------------------------------|------------|\n");
    std::printf("| %-40s | %10.1f |\n", "backup-all, whole process (median of 3)", backupAll);
    std::printf("| %-40s | %10.1f |\n", "server's own work (statement log)", serverMs);
    std::printf("| %-40s | %10.1f |\n", "start, connect, list (account-sets)", listing);
    std::printf("| %-40s | %10.2f |\n", "per account set beyond the server", perSet);
    std::printf("| %-40s | %10.2f |\n", "per set between statements (log gaps)", gapsPerSet);
    std::printf("| %-40s | %10s |\n", "target: under 20 ms per set", perSet < 20 ? "ok" : "SLOW");
    corvane::bench::valueRow("backup-all, per account set beyond the server", perSet, "ms", 20, 3);
    return ok ? 0 : 1;
}
