// The sandbox's data path and the costs that must not grow with what exists, each against its
// floor in the same run (alternating pairs, median of the per-pair ratios):
//   backup / restore / verify   1 GB database vs dd conv=fsync / dd / cat of the same bytes
//   insert                      one INSERT into a 100 000-row PRIMARY KEY table vs a small one
//   create                      CREATE DATABASE beside 5 000 databases vs beside six
//   tables                      the tool's tables query through bsqldb, 100 000 vs 10 000 tables
// Simulated delays are off. Usage: bench_sandbox_data [--only backup,insert,create,tables]
//   [--megabytes N] [--pairs N] [--sandbox PATH]   (PATH: another corvane-sandbox to measure)
#include "sandbox_process.h"
#include "test_connection.h"

#include "engine/storage/instance.h"
#include "engine/storage/serialization.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using corvane::testing::SandboxOptions;
using corvane::testing::SandboxProcess;
using corvane::testing::TestConnection;

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work)
{
    const auto started = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - started).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void require(const corvane::testing::TestResult& r, const std::string& what)
{
    if (!r.ok) {
        std::fprintf(stderr, "%s failed:\n%s\n", what.c_str(), r.describe().c_str());
        std::exit(1);
    }
}

void shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

struct Line
{
    std::string what;
    double ours = 0, floor = 0, ratio = 0;
    std::string target;
};
std::vector<Line> g_lines;

// Alternating pairs: ours, then the floor; the ratio of the medians of the per-pair ratios.
void pairs(const std::string& what, const std::string& target, int count,
           const std::function<double()>& ours, const std::function<double()>& floor)
{
    std::vector<double> a, b, ratios;
    for (int i = 0; i < count; ++i) {
        a.push_back(ours());
        b.push_back(floor());
        ratios.push_back(a.back() / b.back());
    }
    g_lines.push_back({what, median(a), median(b), median(ratios), target});
    std::fprintf(stderr, "%s: %.3f s vs %.3f s\n", what.c_str(), median(a), median(b));
}

// The instance's catalog rewritten in its first format, which every build of the sandbox reads
// (the one measured as "before" too).
void writeCatalogVersion1(const fs::path& dir)
{
    using namespace sandbox;
    storage::CatalogFile catalog(dir / "instance.catalog");
    const auto listed = catalog.load();
    storage::ByteWriter w;
    w.raw("CORVANE-SANDBOX-CATALOG\n1\n");
    w.u32(static_cast<uint32_t>(listed.size()));
    for (const auto& [id, entry] : listed) {
        w.u32(static_cast<uint32_t>(id));
        w.str(entry.name);
        w.str(entry.dataPath.string());
        w.str(entry.logPath.string());
    }
    storage::writeFileAtomically(catalog.path(), w.bytes());
}

// An instance directory with `count` empty user databases M0.., made in-process.
void makeManyDatabases(const fs::path& dir, int count)
{
    using namespace sandbox;
    auto instance = storage::Instance::open(dir);
    for (int i = 0; i < count; ++i) {
        const std::string name = "M" + std::to_string(i);
        storage::Database db = storage::makeEmptyDatabase(name);
        db.files = {{1, false, name, dir / (name + ".mdf")},
                    {2, true, name + "_log", dir / (name + "_log.ldf")}};
        instance->add(std::move(db));
    }
    instance->saveAll();
    instance.reset();
    writeCatalogVersion1(dir);
}

// A database of about `megabytes` MB serialised: documents of 4 KB (most of the bytes) and
// ledger entries of a few small columns, written into a new instance directory.
void makeBigInstance(const fs::path& dir, uint64_t megabytes)
{
    using namespace sandbox;
    auto instance = storage::Instance::open(dir);
    storage::Database db = storage::makeEmptyDatabase("Big");
    db.files = {{1, false, "Big", dir / "Big.mdf"}, {2, true, "Big_log", dir / "Big_log.ldf"}};
    const auto column = [](const char* name, SqlType type, int length, const char* typeName,
                           bool nullable) {
        storage::ColumnDef c;
        c.column = {name,
                    type,
                    length,
                    type == SqlType::Decimal ? 18 : 0,
                    type == SqlType::Decimal ? 2 : 0,
                    nullable};
        c.typeName = typeName;
        return c;
    };
    const auto primaryKey = [](const char* name) {
        storage::IndexDef ix;
        ix.name = name;
        ix.indexId = 1;
        ix.columns = {"id"};
        ix.unique = ix.clustered = ix.primaryKey = true;
        return ix;
    };
    std::mt19937_64 random(7);
    const uint64_t bytes = megabytes << 20;
    storage::Table docs;
    docs.objectId = db.nextObjectId++;
    docs.name = "Documents";
    docs.createDate = docs.modifyDate = db.createDate;
    docs.columns = {column("id", SqlType::Int, 0, "int", false),
                    column("title", SqlType::NVarChar, 200, "nvarchar", true),
                    column("body", SqlType::NVarChar, -1, "nvarchar", true)};
    docs.indexes = {primaryKey("PK_Documents")};
    storage::Table entries;
    entries.objectId = db.nextObjectId++;
    entries.name = "Entries";
    entries.createDate = entries.modifyDate = db.createDate;
    entries.columns = {column("id", SqlType::Int, 0, "int", false),
                       column("account", SqlType::NVarChar, 40, "nvarchar", true),
                       column("amount", SqlType::Decimal, 0, "decimal", true),
                       column("posted", SqlType::DateTime, 0, "datetime", true)};
    entries.indexes = {primaryKey("PK_Entries")};
    std::string body(4096, 'x');
    uint64_t made = 0;
    for (int64_t id = 1; made < bytes * 85 / 100; ++id) {
        for (auto& c : body)
            c = static_cast<char>('a' + random() % 26);
        docs.rows.push_back({id, std::string("凭证 ") + std::to_string(id), body});
        made += body.size() + 40;
    }
    for (int64_t id = 1; made < bytes; ++id) {
        entries.rows.push_back({id, std::string("1001.") + std::to_string(id % 97),
                                static_cast<int64_t>(random() % 10000000),
                                DateTimeValue{46000 + static_cast<int32_t>(id % 365), 0}});
        made += 70;
    }
    db.tables = {std::move(docs), std::move(entries)};
    instance->add(std::move(db));
    instance->saveAll();
    instance.reset();
    writeCatalogVersion1(dir);
}

// The process's resident and peak resident memory in MB (/proc/<pid>/status); resetPeak()
// starts a new peak (clear_refs 5).
double memoryMb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field)) / 1024;
    return 0;
}
void resetPeak(pid_t pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// Removes a scratch directory on every way out, after what was started in it has ended.
struct ScratchDir
{
    fs::path path;
    ~ScratchDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void benchBackup(uint64_t megabytes, int count, bool withFloor)
{
    const fs::path dir =
        fs::temp_directory_path() / ("bench-sandbox-data-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const ScratchDir scratch{dir};
    std::fprintf(stderr, "making a %llu MB database...\n",
                 static_cast<unsigned long long>(megabytes));
    makeBigInstance(dir / "data", megabytes);
    SandboxOptions options;
    options.dataDir = dir / "data";
    options.simulatedDelays = false;
    SandboxProcess sandbox(options);
    TestConnection sa(sandbox.connectionString("sa", sandbox.options().saPassword));
    const std::string bak = (dir / "big.bak").string();
    const std::string copy = (dir / "copy.bin").string();
    const auto run = [&](const std::string& sql) {
        return secondsOf([&] { require(sa.execute(sql), sql); });
    };
    const auto dd = [&](const std::string& flags) {
        return secondsOf(
            [&] { shell("dd if=" + bak + " of=" + copy + " bs=4M " + flags + " status=none"); });
    };
    const std::string size = " " + std::to_string(megabytes) + " MB";
    run("BACKUP DATABASE [Big] TO DISK = N'" + bak + "' WITH INIT"); // warms the cache
    std::fprintf(stderr, "backup file: %.1f MB\n", double(fs::file_size(bak)) / 1e6);
    resetPeak(sandbox.pid());
    const double resident = memoryMb(sandbox.pid(), "VmRSS:");
    run("BACKUP DATABASE [Big] TO DISK = N'" + bak + "' WITH INIT, CHECKSUM");
    std::fprintf(stderr, "BACKUP: resident %.0f MB before, peak %.0f MB during\n", resident,
                 memoryMb(sandbox.pid(), "VmHWM:"));
    pairs(
        "BACKUP" + size, "3x dd conv=fsync", count,
        [&] { return run("BACKUP DATABASE [Big] TO DISK = N'" + bak + "' WITH INIT"); },
        [&] { return dd("conv=fsync"); });
    pairs(
        "BACKUP" + size + " WITH CHECKSUM", "4x dd conv=fsync", count,
        [&] { return run("BACKUP DATABASE [Big] TO DISK = N'" + bak + "' WITH INIT, CHECKSUM"); },
        [&] { return dd("conv=fsync"); });
    const std::string move = " WITH REPLACE, MOVE N'Big' TO N'" +
                             (dir / "data" / "Copy.mdf").string() + "', MOVE N'Big_log' TO N'" +
                             (dir / "data" / "Copy_log.ldf").string() + "'";
    pairs(
        "RESTORE" + size, "3x dd conv=fsync", count,
        [&] { return run("RESTORE DATABASE [Copy] FROM DISK = N'" + bak + "'" + move); },
        [&] { return dd("conv=fsync"); });
    pairs(
        "RESTORE VERIFYONLY (checksum)" + size, "3x cat > /dev/null", count,
        [&] { return run("RESTORE VERIFYONLY FROM DISK = N'" + bak + "'"); },
        [&] { return secondsOf([&] { shell("cat " + bak + " > /dev/null"); }); });
    pairs(
        "RESTORE HEADERONLY" + size, "(1x cat)", count,
        [&] { return run("RESTORE HEADERONLY FROM DISK = N'" + bak + "'"); },
        [&] { return secondsOf([&] { shell("cat " + bak + " > /dev/null"); }); });
    pairs(
        "DBCC CHECKDB" + size, "(1x cat)", count,
        [&] { return run("DBCC CHECKDB (N'Big') WITH NO_INFOMSGS"); },
        [&] { return secondsOf([&] { shell("cat " + bak + " > /dev/null"); }); });
    (void)withFloor;
    sandbox.stop();
}

void benchInsert(int count)
{
    SandboxOptions options;
    options.simulatedDelays = false;
    SandboxProcess sandbox(options);
    TestConnection admin(sandbox.connectionString("sa", sandbox.options().saPassword));
    require(admin.execute("CREATE DATABASE [Ins]"), "CREATE DATABASE");
    TestConnection conn(sandbox.connectionString("sa", sandbox.options().saPassword, "Ins"));
    for (const char* t : {"Small", "Large"})
        require(conn.execute(std::string("CREATE TABLE [") + t +
                             "] ([id] int NOT NULL PRIMARY KEY, [v] nvarchar(20) NULL)"),
                "CREATE TABLE");
    std::fprintf(stderr, "filling 100 000 rows...\n");
    for (int start = 0; start < 100000; start += 1000) {
        std::string sql = "INSERT INTO [Large] VALUES ";
        for (int i = start; i < start + 1000; ++i) {
            if (i > start)
                sql += ',';
            sql.append("(").append(std::to_string(i)).append(", N'row')");
        }
        require(conn.execute(sql), "fill");
    }
    int next = 1000000;
    const auto insert = [&](const char* table) {
        const std::string sql = std::string("INSERT INTO [") + table + "] VALUES (" +
                                std::to_string(next++) + ", N'row')";
        return secondsOf([&] { require(conn.execute(sql), sql); });
    };
    pairs(
        "INSERT into 100 000 rows", "2x INSERT into a small table", count,
        [&] { return insert("Large"); }, [&] { return insert("Small"); });
}

void benchCreate(int count)
{
    const fs::path dir =
        fs::temp_directory_path() / ("bench-sandbox-many-" + std::to_string(::getpid()));
    const ScratchDir scratch{dir};
    std::fprintf(stderr, "making 5 000 databases...\n");
    makeManyDatabases(dir / "six", 6);
    makeManyDatabases(dir / "many", 5000);
    SandboxOptions options;
    options.simulatedDelays = false;
    options.dataDir = dir / "six";
    SandboxProcess few(options);
    options.dataDir = dir / "many";
    SandboxProcess many(options);
    TestConnection a(few.connectionString("sa", few.options().saPassword));
    TestConnection b(many.connectionString("sa", many.options().saPassword));
    int next = 0;
    const auto create = [&](TestConnection& conn) {
        const std::string sql = "CREATE DATABASE [N" + std::to_string(next++) + "]";
        return secondsOf([&] { require(conn.execute(sql), sql); });
    };
    pairs(
        "CREATE DATABASE beside 5 000", "2x beside six", count, [&] { return create(b); },
        [&] { return create(a); });
}

void benchTables(int count)
{
    SandboxOptions options;
    options.simulatedDelays = false;
    SandboxProcess sandbox(options);
    std::fprintf(stderr, "creating 10 000 + 100 000 tables...\n");
    TestConnection admin(sandbox.connectionString("sa", sandbox.options().saPassword));
    for (const auto& [db, count] :
         {std::pair<std::string, int>{"T10k", 10000}, {"T100k", 100000}}) {
        require(admin.execute("CREATE DATABASE [" + db + "]"), "CREATE DATABASE");
        TestConnection conn(sandbox.connectionString("sa", sandbox.options().saPassword, db));
        for (int start = 0; start < count; start += 2000) {
            std::string sql;
            for (int i = start; i < std::min(count, start + 2000); ++i)
                sql += "CREATE TABLE [T" + std::to_string(i) +
                       "] ([id] int NOT NULL PRIMARY KEY, [v] nvarchar(20) NULL);";
            require(conn.execute(sql), "CREATE TABLE");
        }
    }
    const auto bsqldb = [&](const std::string& db) {
        const std::string query = "SELECT s.name, t.name, t.is_ms_shipped FROM [" + db +
                                  "].sys.tables AS t JOIN [" + db +
                                  "].sys.schemas AS s ON s.schema_id = t.schema_id ORDER BY "
                                  "t.name, s.name";
        const std::string command =
            "echo \"" + query + "\" | bsqldb -S 127.0.0.1:" + std::to_string(sandbox.port()) +
            " -U sa -P '" + sandbox.options().saPassword + "' -q -t '\t' > /dev/null";
        return secondsOf([&] { shell(command); });
    };
    pairs(
        "tables query 100 000 tables (bsqldb)", "11x 10 000 tables", count,
        [&] { return bsqldb("T100k"); }, [&] { return bsqldb("T10k"); });
}

} // namespace

int main(int argc, char** argv)
{
    std::set<std::string> only;
    uint64_t megabytes = 1024;
    int count = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            for (std::string s; std::getline(list, s, ',');)
                only.insert(s);
        } else if (arg == "--megabytes" && i + 1 < argc) {
            megabytes = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--pairs" && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        }
    }
    const auto wanted = [&](const char* name) { return only.empty() || only.count(name); };
    if (wanted("backup"))
        benchBackup(megabytes, count, true);
    if (wanted("insert"))
        benchInsert(std::max(count, 25));
    if (wanted("create"))
        benchCreate(std::max(count, 11));
    if (wanted("tables"))
        benchTables(count);
    std::printf("%-40s %10s %10s %8s  %s\n", "measure", "sandbox s", "floor s", "ratio", "target");
    for (const auto& l : g_lines)
        std::printf("%-40s %10.4f %10.4f %8.2f  %s\n", l.what.c_str(), l.ours, l.floor, l.ratio,
                    l.target.c_str());
    return 0;
}
