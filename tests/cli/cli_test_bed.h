#pragma once
// What the command-line and sequence tests share: the shared test bed (a sandbox, a program
// directory, sessions) and runs of the real corvane-cli binary.

#include "test_bed.h"

#include "core/session/server_session.h"

#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace corvane::testing {

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
    QString commandLine; // /proc/<pid>/cmdline as read while it ran (NULs as blanks)

    QJsonObject json() const;
};

// The shared test bed and what the command line adds: runs of the real binary with the bed's
// program directory as its home, setup SQL that fails the test, registry and file inspection.
class CliTestBed
{
public:
    explicit CliTestBed(SandboxOptions options = {});

    SandboxProcess& sandbox() { return m_bed.sandbox(); }
    ProgramHome& home() { return m_bed.home(); }
    ProgramPlaces places() const { return m_bed.home().places(); }
    QString serverAddress() const { return m_bed.serverAddress(); }

    // A session connected as sa, its logon stored (as the logon dialog leaves it).
    std::unique_ptr<ServerSession> connectSession() { return m_bed.connectSession(); }
    // Setup and inspection SQL as sa; fails the test when the batch fails.
    TestResult sql(const std::string& text, const std::string& database = "master");
    // The same without failing the test.
    TestResult trySql(const std::string& text, const std::string& database = "master");

    // Runs corvane-cli with CORVANE_HOME, CORVANE_LOCAL_SERVER, CORVANE_PASSWORD (the sa password
    // unless `password` says otherwise; std::nullopt leaves it unset) and CORVANE_DISCOVERY set.
    CliRun run(const QStringList& arguments, std::optional<QString> password = kSaPassword,
               const QProcessEnvironment& extra = {});
    // The same, with SIGINT (Ctrl-C) sent `afterMs` after the start.
    CliRun runInterrupted(const QStringList& arguments, int afterMs);
    // The same, its standard output closed once the first line is read (as `| head -1`).
    CliRun runClosingAfterFirstLine(const QStringList& arguments);

    // Runs corvane-cli on a pseudo-terminal of its own (its controlling terminal, standard input
    // and both outputs); each of `typed` is written once a prompt (ending in ": " or "] ") stands
    // there. Returns everything the terminal showed, in `out`.
    CliRun runOnTerminal(const QStringList& arguments, const QList<QByteArray>& typed,
                         std::optional<QString> password = std::nullopt);

    // A database with two tables in two schemas and an index each, made on the sandbox.
    void createSampleDatabase(const QString& name);
    // Registers an account set directly in ZTDB (creating the table from ztdb.sql when missing).
    void registerDirectly(const QString& databaseName, const QString& accountSetName);
    // Rows of ZTDB as "dbname|ztname", in ztid order; empty without the table.
    QStringList registryRows();
    // sys.master_files rows of one database as "type|name|physical_name".
    QStringList databaseFiles(const QString& database);

private:
    CliRun runProcess(const QStringList& arguments, std::optional<QString> password,
                      const QProcessEnvironment& extra, int interruptAfterMs);
    QProcessEnvironment cliEnvironment(const std::optional<QString>& password,
                                       const QProcessEnvironment& extra);

    TestBed m_bed;
};

} // namespace corvane::testing
