// What the sandbox's costs grow with, each against the same work where little exists:
//   - a one-row INSERT into a table (PRIMARY KEY) grown to 100 000 rows, against the same
//     INSERT into a table of the same definition that is empty;
//   - CREATE DATABASE on a server that already holds thousands of databases, against the same
//     on a fresh server (its six).
// Client clock (the statement's round trip over ODBC), medians of per-pair ratios with the two
// alternating (bench_table.h); the sandbox's own time (its statement log) printed beside.
// Usage: bench_sandbox [--quick]   (--quick: 10 000 rows and 300 databases)
#include "bench_process.h"
#include "bench_table.h"
#include "sandbox_process.h"
#include "test_connection.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using corvane::testing::SandboxOptions;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;

namespace {

constexpr int kPairs = 15;

void require(const corvane::testing::TestResult& r, const char* what)
{
    if (!r.ok) {
        std::fprintf(stderr, "%s failed: %s\n", what,
                     r.messages.empty() ? "" : r.messages.front().text.c_str());
        std::exit(1);
    }
}

double timedStatement(TestConnection& connection, const std::string& sql)
{
    return corvane::bench::wallMs([&] { return connection.execute(sql).ok; });
}

// The sandbox's own time for the last logged statement of exactly this text.
double serverMs(const SandboxProcess& sandbox, const std::string& sql)
{
    const auto log = sandbox.statementLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->text == sql)
            return it->ms;
    return -1;
}

SandboxOptions benchOptions()
{
    SandboxOptions options;
    if (corvane::bench::sandboxHasDelaySwitch(corvane::testing::sandboxExecutablePath()))
        options.extraArguments = {"--simulated-delays", "off"};
    return options;
}

void insertIntoGrownTable(SandboxProcess& sandbox, int rows)
{
    const std::string password = sandbox.options().saPassword;
    TestConnection admin(sandbox.connectionString("sa", password));
    require(admin.execute("CREATE DATABASE [Grow]"), "CREATE DATABASE");
    TestConnection conn(sandbox.connectionString("sa", password, "Grow"));
    for (const char* table : {"Empty", "Grown"})
        require(conn.execute(std::string("CREATE TABLE ") + table +
                             " (id int NOT NULL PRIMARY KEY, memo nvarchar(40) NULL)"),
                "CREATE TABLE");
    std::fprintf(stderr, "filling a table to %d rows...\n", rows);
    for (int start = 0; start < rows; start += 1000) {
        std::string sql = "INSERT INTO Grown VALUES ";
        for (int i = start; i < start + 1000 && i < rows; ++i)
            sql += (i > start ? ",(" : "(") + std::to_string(i) + ",N'行')";
        require(conn.execute(sql), "INSERT (fill)");
    }
    int next = rows;
    std::vector<double> emptyServer, grownServer;
    const auto insert = [&](const char* table, std::vector<double>& server) {
        return [&conn, &sandbox, &next, table, kept = &server] {
            const std::string sql = std::string("INSERT INTO ") + table + " VALUES (" +
                                    std::to_string(next++) + ", N'一')";
            const double ms = timedStatement(conn, sql);
            kept->push_back(serverMs(sandbox, sql));
            return ms;
        };
    };
    const auto p =
        corvane::bench::paired(kPairs, insert("Grown", grownServer), insert("Empty", emptyServer));
    corvane::bench::ratioRow("sandbox INSERT, table of " + std::to_string(rows) + " rows",
                             "INSERT, empty table", p, 2.0);
    std::printf("INSERT: grown %.3f ms (server %.3f), empty %.3f ms (server %.3f)\n", p.toolMs,
                corvane::bench::median(grownServer), p.peerMs, corvane::bench::median(emptyServer));
}

void createDatabaseAmongMany(int existing)
{
    SandboxProcess fresh(benchOptions());
    SandboxProcess crowded(benchOptions());
    const std::string password = fresh.options().saPassword;
    TestConnection few(fresh.connectionString("sa", password));
    TestConnection many(crowded.connectionString("sa", password));
    std::fprintf(stderr, "creating %d databases...\n", existing);
    for (int i = 0; i < existing; ++i)
        require(many.execute("CREATE DATABASE [Old" + std::to_string(i) + "]"), "CREATE DATABASE");
    int next = 0;
    std::vector<double> fewServer, manyServer;
    const auto create = [&](TestConnection& connection, SandboxProcess& sandbox,
                            std::vector<double>& server) {
        return [&next, on = &connection, from = &sandbox, kept = &server] {
            const std::string sql = "CREATE DATABASE [New" + std::to_string(next++) + "]";
            const double ms = timedStatement(*on, sql);
            kept->push_back(serverMs(*from, sql));
            return ms;
        };
    };
    const auto p = corvane::bench::paired(kPairs, create(many, crowded, manyServer),
                                          create(few, fresh, fewServer));
    corvane::bench::ratioRow("sandbox CREATE DATABASE, " + std::to_string(existing + 6) +
                                 " databases",
                             "CREATE DATABASE, 6", p, 2.0);
    std::printf("CREATE DATABASE: among many %.3f ms (server %.3f), among six %.3f ms (server "
                "%.3f)\n",
                p.toolMs, corvane::bench::median(manyServer), p.peerMs,
                corvane::bench::median(fewServer));
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    {
        SandboxProcess sandbox(benchOptions());
        insertIntoGrownTable(sandbox, quick ? 10000 : 100000);
    }
    createDatabaseAmongMany(quick ? 300 : 2000);
    return 0;
}
