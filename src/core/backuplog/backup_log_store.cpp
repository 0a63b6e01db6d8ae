#include "core/backuplog/backup_log_store.h"

#include "core/backuplog/backup_log_errors.h"
#include "core/backuplog/backup_log_schema.h"
#include "core/backuplog/sqlite_handles.h"

#include <limits>
#include <utility>
#include <vector>

namespace corvane {
namespace {

constexpr int kBusyTimeoutMs = 5000;

const char kInsertStatement[] =
    "INSERT INTO Log([Date],FilePath,ZTName,DBName,Operator,Position) VALUES(?,?,?,?,?,?)";
const char kSelectStatement[] = "SELECT id,[Date],FilePath,ZTName,DBName,Operator,Position FROM "
                                "Log WHERE id < ? ORDER BY id DESC LIMIT ?";
// A log from before the set's position was kept: its rows restore the first set.
const char kSelectWithoutPosition[] = "SELECT id,[Date],FilePath,ZTName,DBName,Operator,NULL FROM "
                                      "Log WHERE id < ? ORDER BY id DESC LIMIT ?";
const char kAddPosition[] = "ALTER TABLE Log ADD COLUMN Position INTEGER";

// Opens an existing store; never creates the file.
std::optional<Error> openStore(const QString& path, int flags, SqliteConnection& out);

// For reading. A program killed while writing leaves a hot journal, which SQLite rolls back at
// the first read, and that needs write access (776 on a read-only open): then one read on a
// read-write connection settles it. "Read-only" only when the file really is.
std::optional<Error> openReadable(const QString& path, SqliteConnection& out)
{
    SqliteConnection db;
    // The connection never leaves this thread: SQLite's own mutexes would only cost time.
    std::optional<Error> error = openStore(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, db);
    if (!error) {
        const int rc =
            sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            out = std::move(db);
            return std::nullopt;
        }
        error = describe(db.get(), rc, path);
    }
    if (error->number != SQLITE_READONLY_ROLLBACK)
        return error;
    db.reset();
    SqliteConnection writer;
    if (auto writeError = openStore(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, writer))
        return writeError;
    const int rc =
        sqlite3_exec(writer.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return describe(writer.get(), rc, path);
    out = std::move(writer);
    return std::nullopt;
}
std::optional<Error> openStore(const QString& path, int flags, SqliteConnection& out)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    SqliteConnection db(raw); // closed even when the open failed
    if (rc != SQLITE_OK)
        return describe(db.get(), rc, path);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    out = std::move(db);
    return std::nullopt;
}

// The columns of table Log, by name; empty when there is no such table.
std::optional<Error> logColumns(sqlite3* db, const QString& path, QStringList& columns);

std::optional<Error> prepare(sqlite3* db, const char* sql, const QString& path,
                             SqliteStatement& out)
{
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    SqliteStatement statement(raw);
    if (rc != SQLITE_OK)
        return describe(db, rc, path);
    out = std::move(statement);
    return std::nullopt;
}

std::optional<Error> logColumns(sqlite3* db, const QString& path, QStringList& columns)
{
    columns.clear();
    SqliteStatement info;
    if (auto error = prepare(db, "PRAGMA table_info(Log)", path, info))
        return error;
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
        columns.append(QString::fromUtf8(name ? name : ""));
    }
    if (rc != SQLITE_DONE)
        return describe(db, rc, path);
    return std::nullopt;
}

bool hasColumn(const QStringList& columns, const char* name)
{
    return columns.contains(QLatin1String(name), Qt::CaseInsensitive);
}

// The columns every log has had: without them the file is another program's table.
std::optional<Error> checkLogTable(const QStringList& columns, const QString& path)
{
    if (columns.isEmpty())
        return Error{QStringLiteral("备份日志文件 %1 中没有表 Log").arg(shownPath(path)),
                     SQLITE_ERROR};
    for (const char* name : {"id", "Date", "FilePath", "ZTName", "DBName", "Operator"})
        if (!hasColumn(columns, name))
            return Error{QStringLiteral("备份日志文件 %1 的表 Log 没有列 %2, 不是本程序的备份日志")
                             .arg(shownPath(path), QLatin1String(name)),
                         SQLITE_ERROR};
    return std::nullopt;
}

std::optional<Error> exec(sqlite3* db, const char* sql, const QString& path)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return describe(db, rc, path);
    return std::nullopt;
}

// Rolls back on every way out unless committed.
class ImmediateTransaction
{
public:
    ImmediateTransaction(sqlite3* db, const QString& path) : m_db(db)
    {
        m_error = exec(db, "BEGIN IMMEDIATE", path);
        m_open = !m_error;
    }
    ~ImmediateTransaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ImmediateTransaction(const ImmediateTransaction&) = delete;
    ImmediateTransaction& operator=(const ImmediateTransaction&) = delete;

    const std::optional<Error>& error() const { return m_error; }
    std::optional<Error> commit(const QString& path)
    {
        m_open = false;
        return exec(m_db, "COMMIT", path);
    }

private:
    sqlite3* m_db;
    std::optional<Error> m_error;
    bool m_open = false;
};

int bindText(sqlite3_stmt* statement, int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()),
                             SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

int digits(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// "yyyy-MM-dd HH:mm:ss" read by hand: listing a long log parses one date per row.
void parseDate(sqlite3_stmt* statement, int column, BackupLogEntry& entry)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!p || sqlite3_column_bytes(statement, column) != 19 || p[4] != '-' || p[7] != '-' ||
        p[10] != ' ' || p[13] != ':' || p[16] != ':') {
        entry.setDateTime(QDateTime::fromString(columnText(statement, column),
                                                QLatin1String(kBackupLogDateFormat)));
        return;
    }
    entry.date = QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
    entry.time = QTime(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2));
}

std::optional<Error> canTakeRows(const QString& filePath)
{
    SqliteConnection db;
    if (auto error = openStore(filePath, SQLITE_OPEN_READWRITE, db))
        return error;
    // The write lock proves that nothing keeps the row out (a read-only file, another writer).
    ImmediateTransaction transaction(db.get(), filePath);
    if (transaction.error())
        return transaction.error();
    QStringList columns;
    if (auto error = logColumns(db.get(), filePath, columns))
        return error;
    return checkLogTable(columns, filePath);
}

std::optional<Error> appendRow(const QString& filePath, const BackupLogEntry& entry, qint64* rowId)
{
    SqliteConnection db;
    if (auto error = openStore(filePath, SQLITE_OPEN_READWRITE, db))
        return error;
    // A row reports a finished backup: it must survive a power cut right after we return.
    sqlite3_exec(db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);

    // The column check and the row go together: two first writers of an old log both look
    // again inside the lock, and only the first adds the column.
    ImmediateTransaction transaction(db.get(), filePath);
    if (transaction.error())
        return transaction.error();
    QStringList columns;
    if (auto error = logColumns(db.get(), filePath, columns))
        return error;
    if (auto error = checkLogTable(columns, filePath))
        return error;
    if (!hasColumn(columns, "Position")) {
        if (auto error = exec(db.get(), kAddPosition, filePath))
            return error;
    }

    SqliteStatement insert;
    if (auto error = prepare(db.get(), kInsertStatement, filePath, insert))
        return error;
    const QString date = entry.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                         entry.time.toString(QStringLiteral("HH:mm:ss"));
    int rc = bindText(insert.get(), 1, date);
    if (rc == SQLITE_OK)
        rc = bindText(insert.get(), 2, entry.filePath);
    if (rc == SQLITE_OK)
        rc = bindText(insert.get(), 3, entry.accountSetName);
    if (rc == SQLITE_OK)
        rc = bindText(insert.get(), 4, entry.databaseName);
    if (rc == SQLITE_OK)
        rc = bindText(insert.get(), 5, entry.operatorName);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_int(insert.get(), 6, entry.position);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(insert.get());
    if (rc != SQLITE_DONE)
        return describe(db.get(), rc, filePath);
    const qint64 id = sqlite3_last_insert_rowid(db.get());
    insert.reset();
    if (auto error = transaction.commit(filePath))
        return error;
    if (rowId != nullptr)
        *rowId = id;
    return std::nullopt;
}

std::optional<Error> forEachRow(const QString& filePath,
                                const std::function<bool(const BackupLogEntry& entry)>& onEntry,
                                int pageSize)
{
    SqliteConnection db;
    if (auto error = openReadable(filePath, db))
        return error;
    QStringList columns;
    if (auto error = logColumns(db.get(), filePath, columns))
        return error;
    if (auto error = checkLogTable(columns, filePath))
        return error;
    SqliteStatement select;
    const char* sql = hasColumn(columns, "Position") ? kSelectStatement : kSelectWithoutPosition;
    if (auto error = prepare(db.get(), sql, filePath, select))
        return error;

    std::vector<BackupLogEntry> page;
    page.reserve(static_cast<size_t>(pageSize));
    qint64 below = std::numeric_limits<qint64>::max();
    for (;;) {
        page.clear();
        sqlite3_bind_int64(select.get(), 1, below);
        sqlite3_bind_int(select.get(), 2, pageSize);
        int rc;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            sqlite3_stmt* row = select.get();
            BackupLogEntry& entry = page.emplace_back();
            entry.id = sqlite3_column_int64(row, 0);
            parseDate(row, 1, entry);
            entry.filePath = columnText(row, 2);
            entry.accountSetName = columnText(row, 3);
            entry.databaseName = columnText(row, 4);
            entry.operatorName = columnText(row, 5);
            entry.position = sqlite3_column_int(row, 6);
        }
        if (rc != SQLITE_DONE)
            return describe(db.get(), rc, filePath);
        sqlite3_reset(select.get()); // the read lock goes before the caller sees the rows
        for (const BackupLogEntry& entry : page)
            if (!onEntry(entry))
                return std::nullopt;
        if (page.size() < static_cast<size_t>(pageSize))
            return std::nullopt;
        below = page.back().id;
    }
}

Outcome asOutcome(std::optional<Error> error)
{
    return error ? Outcome::failure(std::move(*error)) : Outcome::success();
}

} // namespace

BackupLogStore::BackupLogStore(QString filePath) : m_filePath(std::move(filePath)) {}

Outcome BackupLogStore::checkCanTakeRows() const
{
    return asOutcome(canTakeRows(m_filePath));
}

Outcome BackupLogStore::appendBackupLogEntry(const BackupLogEntry& entry, qint64* rowId) const
{
    return asOutcome(appendRow(m_filePath, entry, rowId));
}

BackupLogListing BackupLogStore::listBackupLogEntries() const
{
    BackupLogListing listing;
    listing.outcome = forEachBackupLogEntry([&listing](const BackupLogEntry& entry) {
        listing.entries.push_back(entry);
        return true;
    });
    if (!listing.outcome.succeeded())
        listing.entries.clear();
    return listing;
}

Outcome BackupLogStore::forEachBackupLogEntry(
    const std::function<bool(const BackupLogEntry& entry)>& onEntry, int pageSize) const
{
    return asOutcome(forEachRow(m_filePath, onEntry, pageSize));
}

} // namespace corvane
