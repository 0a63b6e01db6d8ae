#include "cli_test_bed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::testing {

namespace {

QString readCommandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    bytes.replace('\0', ' ');
    return QString::fromUtf8(bytes);
}

} // namespace

QJsonObject CliRun::json() const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << "not one JSON document: " << out.toStdString();
    return document.object();
}

namespace {

SandboxOptions withSsrp(SandboxOptions options)
{
    options.ssrp = true;
    return options;
}

} // namespace

CliTestBed::CliTestBed(SandboxOptions options) : m_bed(withSsrp(std::move(options))) {}

TestResult CliTestBed::trySql(const std::string& text, const std::string& database)
{
    return m_bed.trySql(text, database);
}

TestResult CliTestBed::sql(const std::string& text, const std::string& database)
{
    TestResult result = trySql(text, database);
    EXPECT_TRUE(result.ok) << text << "\n" << describeFailure(result);
    return result;
}

CliRun CliTestBed::runInterrupted(const QStringList& arguments, int afterMs)
{
    return runProcess(arguments, kSaPassword, {}, afterMs);
}

CliRun CliTestBed::run(const QStringList& arguments, std::optional<QString> password,
                       const QProcessEnvironment& extra)
{
    return runProcess(arguments, std::move(password), extra, -1);
}

CliRun CliTestBed::runClosingAfterFirstLine(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(kSaPassword, {}));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(CORVANE_CLI_EXECUTABLE), arguments);
    CliRun run;
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "corvane-cli did not start";
        return run;
    }
    while (!process.canReadLine() && process.waitForReadyRead(20000)) {
    }
    run.out = QString::fromUtf8(process.readLine());
    // The reader goes away, as `| head -1` does.
    process.closeReadChannel(QProcess::StandardOutput);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "corvane-cli did not finish after its reader went away";
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QProcessEnvironment CliTestBed::cliEnvironment(const std::optional<QString>& password,
                                               const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_HOME"), home().path());
    environment.insert(QStringLiteral("CORVANE_LOCAL_SERVER"), serverAddress());
    environment.insert(QStringLiteral("CORVANE_DISCOVERY"),
                       QStringLiteral("127.0.0.1:%1").arg(sandbox().ssrpPort()));
    environment.remove(QStringLiteral("CORVANE_PASSWORD"));
    if (password)
        environment.insert(QStringLiteral("CORVANE_PASSWORD"), *password);
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    return environment;
}

CliRun CliTestBed::runProcess(const QStringList& arguments, std::optional<QString> password,
                              const QProcessEnvironment& extra, int interruptAfterMs)
{
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(password, extra));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(CORVANE_CLI_EXECUTABLE), arguments);
    CliRun run;
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "corvane-cli did not start";
        return run;
    }
    // Read while it runs; under load the first read can come before the kernel has it.
    for (int attempt = 0;
         attempt < 40 && run.commandLine.isEmpty() && process.state() == QProcess::Running;
         ++attempt) {
        run.commandLine = readCommandLine(process.processId());
        if (run.commandLine.isEmpty())
            process.waitForFinished(25);
    }
    if (interruptAfterMs >= 0 && process.state() != QProcess::NotRunning &&
        !process.waitForFinished(interruptAfterMs))
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "corvane-cli did not finish";
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

namespace {

// Everything the terminal shows until it has been quiet for `quietMs` (or the child closed it).
QByteArray drain(int fd, int quietMs)
{
    QByteArray shown;
    pollfd wait{fd, POLLIN, 0};
    while (poll(&wait, 1, quietMs) > 0) {
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, n);
    }
    return shown;
}

} // namespace

CliRun CliTestBed::runOnTerminal(const QStringList& arguments, const QList<QByteArray>& typed,
                                 std::optional<QString> password)
{
    std::vector<std::string> words{CORVANE_CLI_EXECUTABLE};
    for (const QString& a : arguments)
        words.push_back(a.toStdString());
    std::vector<std::string> environment;
    for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (!entry.startsWith(QStringLiteral("CORVANE_")))
            environment.push_back(entry.toStdString());
    }
    environment.push_back("CORVANE_HOME=" + home().path().toStdString());
    environment.push_back("CORVANE_LOCAL_SERVER=" + sandbox().serverAddress());
    environment.push_back("CORVANE_DISCOVERY=127.0.0.1:" + std::to_string(sandbox().ssrpPort()));
    if (password)
        environment.push_back("CORVANE_PASSWORD=" + password->toStdString());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    CliRun run;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    QByteArray shown;
    for (const QByteArray& line : typed) {
        // Type only once the prompt stands there (the echo is off by then).
        for (int waited = 0; waited < 10000 && !shown.endsWith(": ") && !shown.endsWith("] ");
             waited += 50)
            shown += drain(terminal, 50);
        if (write(terminal, line.constData(), static_cast<size_t>(line.size())) < 0)
            ADD_FAILURE() << "cannot type on the terminal";
    }
    shown += drain(terminal, 5000);
    int status = 0;
    waitpid(pid, &status, 0);
    shown += drain(terminal, 50);
    close(terminal);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = QString::fromUtf8(shown);
    return run;
}

void CliTestBed::createSampleDatabase(const QString& name)
{
    const std::string db = utf8(name);
    sql("CREATE DATABASE [" + db + "]");
    sql("CREATE SCHEMA acc", db);
    sql("CREATE TABLE dbo.Customer (id int NOT NULL PRIMARY KEY, name nvarchar(40))", db);
    sql("CREATE TABLE acc.Voucher (id int NOT NULL PRIMARY KEY, amount int)", db);
    sql("CREATE INDEX IX_Customer_name ON dbo.Customer (name)", db);
    sql("INSERT INTO dbo.Customer VALUES (1, N'甲'), (2, N'乙')", db);
}

void CliTestBed::registerDirectly(const QString& databaseName, const QString& accountSetName)
{
    const TestResult has = sql("SELECT name FROM sys.tables WHERE name = 'ZTDB'");
    if (has.rows.empty()) {
        QFile script(home().path() + QStringLiteral("ztdb.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(script.readAll());
        text.replace(QStringLiteral("\r\n"), QString()).replace(QLatin1Char('\n'), QString());
        sql(utf8(text));
    }
    QString db = databaseName;
    QString zt = accountSetName;
    db.replace(QLatin1Char('\''), QStringLiteral("''"));
    zt.replace(QLatin1Char('\''), QStringLiteral("''"));
    sql(utf8(
        QStringLiteral("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'%1',N'%2')").arg(db, zt)));
}

QStringList CliTestBed::registryRows()
{
    const TestResult has = sql("SELECT name FROM sys.tables WHERE name = 'ZTDB'");
    if (has.rows.empty())
        return {};
    QStringList rows;
    for (const auto& row : sql("SELECT dbname, ztname FROM ZTDB ORDER BY ztid").rows)
        rows.append(QString::fromStdString(row[0].value_or("<null>")) + QLatin1Char('|') +
                    QString::fromStdString(row[1].value_or("<null>")));
    return rows;
}

QStringList CliTestBed::databaseFiles(const QString& database)
{
    QString literal = database;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    QStringList rows;
    for (const auto& row :
         sql(utf8(QStringLiteral("SELECT type, name, physical_name FROM sys.master_files WHERE "
                                 "database_id = DB_ID(N'%1') ORDER BY file_id")
                      .arg(literal)))
             .rows)
        rows.append(QString::fromStdString(row[0].value_or("")) + QLatin1Char('|') +
                    QString::fromStdString(row[1].value_or("")) + QLatin1Char('|') +
                    QString::fromStdString(row[2].value_or("")));
    return rows;
}

} // namespace corvane::testing
