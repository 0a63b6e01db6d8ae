// corvane-cli's whole-process wall time next to FreeTDS's bsqldb and tsql running the same
// query against one sandbox, as a ratio measured in the same run; then backup-all over 50
// account sets, per set beyond what the server itself spent (its statement log).
//
// FreeTDS's clients take the password on their command line, so this uses a throwaway login
// made for the run only.

#include "sandbox_process.h"
#include "test_connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

double medianOf(const Program& program, const QProcessEnvironment& environment, bool* ok)
{
    runOnce(program, environment, ok); // warm the page cache
    std::vector<double> samples;
    for (int i = 0; i < kRuns; ++i)
        samples.push_back(runOnce(program, environment, ok));
    return median(samples);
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
                           "\tclient charset = UTF-8\n")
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
        return Program{QStringLiteral("bsqldb"), freetdsLogin, query.toUtf8() + '\n'};
    };
    const auto tsql = [&](const QString& query) {
        return Program{QStringLiteral("tsql"),
                       freetdsLogin + QStringList{QStringLiteral("-o"), QStringLiteral("q")},
                       query.toUtf8() + "\ngo\nexit\n"};
    };

    bool ok = true;
    struct Row
    {
        const char* what;
        double cli, bsqldb, tsql;
    };
    std::vector<Row> rows;
    rows.push_back(
        {"databases",
         medianOf({cli, cliLogin + QStringList{QStringLiteral("databases")}, {}}, environment, &ok),
         medianOf(bsqldb(kDatabasesQuery), environment, &ok),
         medianOf(tsql(kDatabasesQuery), environment, &ok)});
    rows.push_back(
        {"tables ZT_A",
         medianOf(
             {cli, cliLogin + QStringList{QStringLiteral("tables"), QStringLiteral("ZT_A")}, {}},
             environment, &ok),
         medianOf(bsqldb(kTablesQuery), environment, &ok),
         medianOf(tsql(kTablesQuery), environment, &ok)});

    std::printf(
        "corvane-cli vs FreeTDS clients, whole-process wall time, median of %d runs (ms)\n\n",
        kRuns);
    std::printf("| %-12s | %11s | %8s | %8s | %12s | %6s |\n", "command", "corvane-cli", "bsqldb",
                "tsql", "cli / bsqldb", "target");
    std::printf("|--------------|-------------|----------|----------|--------------|--------|\n");
    for (const Row& row : rows)
        std::printf("| %-12s | %11.2f | %8.2f | %8.2f | %12.2f | %6s |\n", row.what, row.cli,
                    row.bsqldb, row.tsql, row.cli / row.bsqldb,
                    row.cli / row.bsqldb <= 1.1 ? "ok" : "SLOW");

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

    const double listing = medianOf(
        {cli, cliLogin + QStringList{QStringLiteral("account-sets")}, {}}, environment, &ok);
    const size_t logStart = sandbox.statementLog().size();
    const double backupAll = runOnce(
        {cli,
         cliLogin + QStringList{QStringLiteral("backup-all"), QStringLiteral("--folder"), folder},
         {}},
        environment, &ok);
    const double serverMs = serverMsSince(sandbox, logStart);
    const double perSet = (backupAll - listing - serverMs) / kAccountSets;

    std::printf("\nbackup-all over %d account sets (ms)\n\n", kAccountSets);
    std::printf("| %-40s | %10s |\n", "figure", "ms");
    std::printf("|------------------------------------------|------------|\n");
    std::printf("| %-40s | %10.1f |\n", "backup-all, whole process", backupAll);
    std::printf("| %-40s | %10.1f |\n", "server's own work (statement log)", serverMs);
    std::printf("| %-40s | %10.1f |\n", "start, connect, list (account-sets)", listing);
    std::printf("| %-40s | %10.2f |\n", "per account set beyond the server", perSet);
    std::printf("| %-40s | %10s |\n", "target: under 20 ms per set", perSet < 20 ? "ok" : "SLOW");
    return ok ? 0 : 1;
}
