#include "core/backuplog/backup_log_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using corvane::BackupLogEntry;
using corvane::BackupLogStore;
using corvane::Outcome;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class BackupLogStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Backup.mdb"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_EMPTY_BACKUP_LOG), m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

    static BackupLogEntry entry(const QString& accountSetName, int position = 1)
    {
        return BackupLogEntry{0,
                              QDate(2026, 3, 5),
                              QTime(8, 7, 9),
                              QStringLiteral("/srv/backup/ZT001_0305080709.bak"),
                              accountSetName,
                              QStringLiteral("ZT001"),
                              QStringLiteral("sa"),
                              position};
    }

    // One column of the newest row, read with SQLite itself.
    QString rawNewest(const char* column)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("select ") + column + " from log order by id desc";
        QString value;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(BackupLogStoreTest, EmptyStoreListsNothing)
{
    const auto listing = BackupLogStore(m_path).listBackupLogEntries();
    EXPECT_FALSE(listing.outcome.error.has_value());
    EXPECT_TRUE(listing.entries.empty());
}

TEST_F(BackupLogStoreTest, RowsComeBackWithAllColumnsNewestFirst)
{
    const BackupLogStore store(m_path);
    BackupLogEntry first = entry(QStringLiteral("一号账套"), 1);
    BackupLogEntry second = entry(QStringLiteral("二号账套"), 2);
    second.setDateTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 1)));
    second.filePath = QStringLiteral("D:\\备份\\ZT002_1228235901.bak");
    second.databaseName = QStringLiteral("ZT002");
    second.operatorName = QStringLiteral("backupop");
    ASSERT_FALSE(store.appendBackupLogEntry(first).error.has_value());
    ASSERT_FALSE(store.appendBackupLogEntry(second).error.has_value());

    const auto listing = store.listBackupLogEntries();
    ASSERT_FALSE(listing.outcome.error.has_value());
    ASSERT_EQ(listing.entries.size(), 2u);
    const BackupLogEntry& newest = listing.entries[0];
    const BackupLogEntry& oldest = listing.entries[1];
    EXPECT_GT(newest.id, oldest.id);
    EXPECT_EQ(newest.accountSetName, second.accountSetName);
    EXPECT_EQ(newest.date, second.date);
    EXPECT_EQ(newest.time, second.time);
    EXPECT_EQ(oldest.dateTime(), QDateTime(QDate(2026, 3, 5), QTime(8, 7, 9)));
    EXPECT_EQ(newest.filePath, second.filePath);
    EXPECT_EQ(newest.databaseName, second.databaseName);
    EXPECT_EQ(newest.operatorName, second.operatorName);
    EXPECT_EQ(newest.position, 2);
    EXPECT_EQ(oldest.accountSetName, first.accountSetName);
    EXPECT_EQ(oldest.position, 1);
}

TEST_F(BackupLogStoreTest, DateIsStoredAsUnambiguousLocalText)
{
    ASSERT_FALSE(BackupLogStore(m_path).appendBackupLogEntry(entry(QStringLiteral("A"))).error);
    EXPECT_EQ(rawNewest("Date"), QStringLiteral("2026-03-05 08:07:09"));
}

// Values are bound, never pasted into the statement: every text is stored as it stands.
TEST_F(BackupLogStoreTest, AnyTextIsStoredAsItStands)
{
    const QString texts[] = {
        QStringLiteral("O'Brien 账套"),
        QStringLiteral("''"),
        QStringLiteral("a'); DELETE FROM Log; --"),
        QStringLiteral("\"quoted\" [bracket] ? :name @p"),
        QStringLiteral("  spaces kept  "),
        QString(),
        QStringLiteral("𠀀 outside the BMP"),
    };
    const BackupLogStore store(m_path);
    for (const QString& text : texts) {
        BackupLogEntry row = entry(text);
        row.filePath = QStringLiteral("/srv/it's/") + text;
        row.operatorName = text;
        const auto error = store.appendBackupLogEntry(row).error;
        ASSERT_FALSE(error.has_value()) << error->description.toStdString();
        const auto newest = store.listBackupLogEntries().entries.at(0);
        EXPECT_EQ(newest.accountSetName, text);
        EXPECT_EQ(newest.filePath, row.filePath);
        EXPECT_EQ(newest.operatorName, text);
    }
    EXPECT_EQ(store.listBackupLogEntries().entries.size(), std::size(texts));
}

// The reader of the restore page may use the classic statement text; the store answers it.
TEST_F(BackupLogStoreTest, ClassicReaderStatementWorks)
{
    ASSERT_FALSE(BackupLogStore(m_path).appendBackupLogEntry(entry(QStringLiteral("A"))).error);
    ASSERT_FALSE(BackupLogStore(m_path).appendBackupLogEntry(entry(QStringLiteral("B"))).error);
    EXPECT_EQ(rawNewest("*"), QStringLiteral("2")); // first column of "select *" is id
    EXPECT_EQ(rawNewest("ZTName"), QStringLiteral("B"));
}

TEST_F(BackupLogStoreTest, MissingFileIsAnErrorAndIsNotCreated)
{
    const QString missing = m_dir.filePath(QStringLiteral("absent/Backup.mdb"));
    const QString alsoMissing = m_dir.filePath(QStringLiteral("Other.mdb"));
    for (const QString& path : {missing, alsoMissing}) {
        const BackupLogStore store(path);
        const auto error = store.appendBackupLogEntry(entry(QStringLiteral("A"))).error;
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->description.contains(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(error->description.startsWith(QStringLiteral("找不到备份日志文件")));
        EXPECT_EQ(error->number & 0xff, SQLITE_CANTOPEN);
        EXPECT_TRUE(
            errorText(*error).endsWith(QStringLiteral("\r\n") + QString::number(error->number)));
        EXPECT_TRUE(store.listBackupLogEntries().outcome.error.has_value());
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A store without table Log (an empty file, another SQLite database) is reported and left as it is.
TEST_F(BackupLogStoreTest, MissingTableIsAnErrorAndNothingIsCreated)
{
    const QString emptyFile = m_dir.filePath(QStringLiteral("empty.mdb"));
    writeBytes(emptyFile, {});
    const QString otherDb = m_dir.filePath(QStringLiteral("other.mdb"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(otherDb.toUtf8().constData(), &db);
        sqlite3_exec(db, "create table Other(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (const QString& path : {emptyFile, otherDb}) {
        const QByteArray before = fileBytes(path);
        const BackupLogStore store(path);
        const auto error = store.appendBackupLogEntry(entry(QStringLiteral("A"))).error;
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(
            error->description,
            QStringLiteral("备份日志文件 %1 中没有表 Log").arg(QDir::toNativeSeparators(path)));
        const auto listing = store.listBackupLogEntries();
        ASSERT_TRUE(listing.outcome.error.has_value());
        EXPECT_EQ(listing.outcome.error->description, error->description);
        EXPECT_EQ(fileBytes(path), before);
    }
}

// An old desktop-database file, or any other file, under the store's name.
TEST_F(BackupLogStoreTest, NonSqliteFileIsReportedAndNeverOverwritten)
{
    QByteArray jetLike("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    jetLike.append(QByteArray(4096, '\x5a'));
    const QByteArray cases[] = {jetLike, QByteArray("not a database\r\n"), QByteArray(1024, '\0')};
    for (const QByteArray& bytes : cases) {
        writeBytes(m_path, bytes);
        const BackupLogStore store(m_path);
        const auto error = store.appendBackupLogEntry(entry(QStringLiteral("A"))).error;
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->description.contains(QDir::toNativeSeparators(m_path)))
            << error->description.toStdString();
        EXPECT_TRUE(error->description.contains(QStringLiteral("不是 SQLite 格式")))
            << error->description.toStdString();
        EXPECT_EQ(error->number & 0xff, SQLITE_NOTADB);
        EXPECT_TRUE(store.listBackupLogEntries().outcome.error.has_value());
        EXPECT_EQ(fileBytes(m_path), bytes);
        EXPECT_FALSE(QFile::exists(m_path + QStringLiteral("-journal")));
    }
}

TEST_F(BackupLogStoreTest, UnreadableDateTextGivesInvalidDateNotFailure)
{
    ASSERT_FALSE(BackupLogStore(m_path).appendBackupLogEntry(entry(QStringLiteral("A"))).error);
    sqlite3* db = nullptr;
    sqlite3_open(m_path.toUtf8().constData(), &db);
    sqlite3_exec(db, "update Log set Date='yesterday'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const auto listing = BackupLogStore(m_path).listBackupLogEntries();
    ASSERT_FALSE(listing.outcome.error.has_value());
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_FALSE(listing.entries[0].date.isValid());
    EXPECT_EQ(listing.entries[0].accountSetName, QStringLiteral("A"));
}

} // namespace

namespace {

// Runs statements on the file with SQLite itself, not through the store.
void rawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    const std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

// Listings open their connections without SQLite's own locking, each used by one thread only:
// several at once, while rows are appended, each still comes back whole, newest first, every
// field as written (a row appended meanwhile is newer than the listing and is not in it).
TEST_F(BackupLogStoreTest, ListingsAtOnceWhileRowsAreAppendedComeBackWhole)
{
    const BackupLogStore store(m_path);
    const auto rowOf = [](int i) {
        BackupLogEntry e = entry(QStringLiteral("账套%1").arg(i), 1 + i % 3);
        e.filePath = QStringLiteral("D:\\备份\\ZT%1.bak").arg(i);
        e.databaseName = QStringLiteral("ZT%1").arg(i);
        e.setDateTime(QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, 7)));
        return e;
    };
    // The same rows written with SQLite itself in one transaction (one durable append each
    // would take most of a minute).
    constexpr int kRows = 1500;
    rawExec(m_path,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
            "INSERT INTO Log(id,[Date],FilePath,ZTName,DBName,Operator,Position) SELECT i, "
            "printf('2026-%02d-%02d %02d:%02d:07', 1 + i % 12, 1 + i % 28, i % 24, i % 60), "
            "printf('D:\\备份\\ZT%d.bak', i), printf('账套%d', i), printf('ZT%d', i), 'sa', "
            "1 + i % 3 FROM n");
    ASSERT_EQ(store.listBackupLogEntries().entries.size(), size_t(kRows));

    std::atomic<bool> appending{true};
    // A backup's row now and then, as backups come: never so often that it starves readers.
    std::thread writer([&] {
        for (int i = kRows + 1; appending; ++i) {
            store.appendBackupLogEntry(rowOf(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::vector<std::string> faults(4);
    std::vector<std::thread> readers;
    for (size_t r = 0; r < faults.size(); ++r) {
        readers.emplace_back([&, r] {
            for (int round = 0; round < 3 && faults[r].empty(); ++round) {
                qint64 previous = std::numeric_limits<qint64>::max();
                int count = 0;
                const Outcome listed = store.forEachBackupLogEntry(
                    [&](const BackupLogEntry& e) {
                        const BackupLogEntry want = rowOf(int(e.id));
                        if (e.id >= previous || e.accountSetName != want.accountSetName ||
                            e.filePath != want.filePath || e.databaseName != want.databaseName ||
                            e.dateTime() != want.dateTime() || e.position != want.position)
                            faults[r] = "row " + std::to_string(e.id) + " after " +
                                        std::to_string(previous);
                        previous = e.id;
                        ++count;
                        return faults[r].empty();
                    },
                    100);
                if (listed.error)
                    faults[r] = listed.error->description.toStdString();
                else if (faults[r].empty() && (count < kRows || previous != 1))
                    faults[r] = "listed " + std::to_string(count) + " rows down to " +
                                std::to_string(previous);
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    appending = false;
    writer.join();
    for (const std::string& fault : faults)
        EXPECT_TRUE(fault.empty()) << fault;
}

} // namespace

// A log as older versions made it, without the set's position: read as it is (set 0: the
// first), and on the first write the column is added in the row's own transaction, old rows
// and columns untouched.
TEST_F(BackupLogStoreTest, ALogWithoutPositionIsReadAndGainsTheColumnOnItsFirstRow)
{
    ASSERT_TRUE(QFile::remove(m_path));
    writeBytes(m_path, QByteArray());
    rawExec(m_path, "CREATE TABLE Log (id INTEGER PRIMARY KEY AUTOINCREMENT, Date TEXT, "
                    "FilePath TEXT, ZTName TEXT, DBName TEXT, Operator TEXT);"
                    "INSERT INTO Log(Date,FilePath,ZTName,DBName,Operator) VALUES("
                    "'2020-01-02 03:04:05','/old/a.bak','旧账套','ZT009','sa')");
    const BackupLogStore store(m_path);
    EXPECT_FALSE(store.checkCanTakeRows().error.has_value());
    auto listing = store.listBackupLogEntries();
    ASSERT_FALSE(listing.outcome.error.has_value())
        << listing.outcome.error->description.toStdString();
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].position, 0);
    EXPECT_EQ(listing.entries[0].accountSetName, QStringLiteral("旧账套"));

    qint64 id = 0;
    ASSERT_FALSE(store.appendBackupLogEntry(entry(QStringLiteral("新"), 3), &id).error.has_value());
    EXPECT_EQ(id, 2);
    listing = store.listBackupLogEntries();
    ASSERT_FALSE(listing.outcome.error.has_value());
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[0].position, 3);
    EXPECT_EQ(listing.entries[1].position, 0);
    EXPECT_EQ(listing.entries[1].filePath, QStringLiteral("/old/a.bak"));
    EXPECT_EQ(rawNewest("typeof(Position)"), QStringLiteral("integer"));
    // A second writer finds the column there and adds nothing.
    ASSERT_FALSE(store.appendBackupLogEntry(entry(QStringLiteral("再"), 4)).error.has_value());
    EXPECT_EQ(store.listBackupLogEntries().entries.size(), 3u);
}

TEST_F(BackupLogStoreTest, ATableOfAnotherProgramIsNoLog)
{
    ASSERT_TRUE(QFile::remove(m_path));
    writeBytes(m_path, QByteArray());
    rawExec(m_path, "CREATE TABLE Log (id INTEGER PRIMARY KEY, Message TEXT)");
    const BackupLogStore store(m_path);
    const auto check = store.checkCanTakeRows().error;
    ASSERT_TRUE(check.has_value());
    EXPECT_TRUE(check->description.contains(QStringLiteral("Date")))
        << check->description.toStdString();
    EXPECT_TRUE(store.appendBackupLogEntry(entry(QStringLiteral("A"))).error.has_value());
    EXPECT_TRUE(store.listBackupLogEntries().outcome.error.has_value());
}

// A program killed in the middle of a write leaves a hot journal; the next listing rolls it
// back (which needs write access) instead of calling the log read-only.
TEST_F(BackupLogStoreTest, AHotJournalIsRolledBackByTheListing)
{
    const BackupLogStore store(m_path);
    ASSERT_FALSE(store.appendBackupLogEntry(entry(QStringLiteral("已提交"))).error.has_value());
    const QString journal = m_path + QStringLiteral("-journal");
    const QString savedDb = m_path + QStringLiteral(".saved");
    const QString savedJournal = journal + QStringLiteral(".saved");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=DELETE; BEGIN IMMEDIATE; "
                               "INSERT INTO Log(ZTName) VALUES('未提交'); "
                               "PRAGMA cache_spill=1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Force the change into the database file, as a crash in the middle of a commit does.
        for (int i = 0; i < 2000; ++i)
            sqlite3_exec(db, "INSERT INTO Log(ZTName) VALUES(hex(randomblob(400)))", nullptr,
                         nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA cache_size=1", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "INSERT INTO Log(ZTName) VALUES(hex(randomblob(4000)))", nullptr, nullptr,
                     nullptr);
        ASSERT_TRUE(QFile::exists(journal));
        ASSERT_TRUE(QFile::copy(m_path, savedDb));
        ASSERT_TRUE(QFile::copy(journal, savedJournal));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // What a kill -9 at that moment leaves: the half-written file and its hot journal.
    QFile::remove(m_path);
    QFile::remove(journal);
    ASSERT_TRUE(QFile::rename(savedDb, m_path));
    ASSERT_TRUE(QFile::rename(savedJournal, journal));

    const auto listing = store.listBackupLogEntries();
    ASSERT_FALSE(listing.outcome.error.has_value())
        << listing.outcome.error->description.toStdString();
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].accountSetName, QStringLiteral("已提交"));
    EXPECT_FALSE(QFile::exists(journal));
}
