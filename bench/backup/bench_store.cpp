#include "bench_store.h"

#include "bench_timing.h"
#include "core/backuplog/backup_log_store.h"

#include <QFile>
#include <cstdio>
#include <sqlite3.h>

namespace corvane::bench {
namespace {

constexpr int kAppendRuns = 200;
constexpr int kListRows = 100000;
constexpr int kListRuns = 11;

BackupLogEntry sampleEntry(int i)
{
    return BackupLogEntry{0,
                          QDate(2026, 1 + i % 12, 1 + i % 28),
                          QTime(i % 24, i % 60, 7),
                          QStringLiteral("/srv/backup/账套备份/ZT%1_0305080709.bak").arg(i % 50),
                          QStringLiteral("北京分公司账套 %1").arg(i % 50),
                          QStringLiteral("ZT%1").arg(i % 50),
                          QStringLiteral("sa"),
                          1 + i % 3};
}

QString freshStore(const QString& workDir, const QString& name)
{
    const QString path = workDir + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile::copy(QStringLiteral(CORVANE_EMPTY_BACKUP_LOG), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Fills the store in one transaction: the setup, not the thing measured.
void fillStore(const QString& path, int rows)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Log([Date],FilePath,ZTName,DBName,Operator,Position) "
                       "VALUES(?,?,?,?,?,?)",
                       -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const BackupLogEntry e = sampleEntry(i);
        const QByteArray values[] = {
            e.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(),
            e.filePath.toUtf8(), e.accountSetName.toUtf8(), e.databaseName.toUtf8(),
            e.operatorName.toUtf8()};
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_text(st, c + 1, values[c].constData(), int(values[c].size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, e.position);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

void benchBackupLogStore(const QString& workDir)
{
    const BackupLogStore appendStore(freshStore(workDir, QStringLiteral("append.mdb")));
    std::vector<double> appendMs;
    for (int i = 0; i < kAppendRuns; ++i) {
        const BackupLogEntry entry = sampleEntry(i);
        appendMs.push_back(timeMs([&] {
            if (appendStore.appendBackupLogEntry(entry).error)
                std::fprintf(stderr, "append failed\n");
        }));
    }
    printRow("append one log row (durable commit)", kAppendRuns, median(appendMs), 5);

    const BackupLogStore listStore(freshStore(workDir, QStringLiteral("list.mdb")));
    fillStore(listStore.filePath(), kListRows);
    std::vector<double> listMs;
    size_t listed = 0;
    for (int i = 0; i < kListRuns; ++i)
        listMs.push_back(timeMs([&] { listed = listStore.listBackupLogEntries().entries.size(); }));
    if (listed != size_t(kListRows))
        std::fprintf(stderr, "listed %zu rows, expected %d\n", listed, kListRows);
    printRow("list 100 000 log rows newest first", kListRuns, median(listMs), 200);
}

} // namespace corvane::bench
