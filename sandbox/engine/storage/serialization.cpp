#include "engine/storage/serialization.h"
#include "engine/storage/row_changes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace sandbox::storage {

namespace {
constexpr std::string_view formatVersion = "1\n";

void writeColumn(ByteWriter& w, const ColumnDef& c)
{
    w.str(c.column.name);
    w.u8(static_cast<uint8_t>(c.column.type));
    w.u32(static_cast<uint32_t>(c.column.maxLength));
    w.u32(static_cast<uint32_t>(c.column.precision));
    w.u32(static_cast<uint32_t>(c.column.scale));
    w.u8(c.column.nullable ? 1 : 0);
    w.str(c.typeName);
    w.u8(c.fixedLength ? 1 : 0);
    w.u8(c.identity ? 1 : 0);
    if (c.identity) {
        w.i64(c.identity->seed);
        w.i64(c.identity->increment);
    }
    w.u8(c.defaultValue ? 1 : 0);
    if (c.defaultValue)
        w.value(*c.defaultValue);
}

// Files written before money and the date and time types had types of their own held them as
// decimal(19,4) / (10,4) and datetime; the declared name says what they are. The wire flags of
// char/varchar/nchar/binary follow from it too.
void upgradeColumnType(ColumnDef& c)
{
    const std::string& n = c.typeName;
    Column& col = c.column;
    col.fixedLength = c.fixedLength;
    col.ansi = n == "char" || n == "varchar" || n == "text";
    if (col.type == SqlType::Decimal && (n == "money" || n == "smallmoney"))
        col.type = n == "money" ? SqlType::Money : SqlType::SmallMoney;
    if (col.type != SqlType::DateTime)
        return;
    if (n == "smalldatetime")
        col.type = SqlType::SmallDateTime;
    else if (n == "date")
        col.type = SqlType::Date;
    else if (n == "datetime2" || n == "datetimeoffset") {
        col.type = n == "datetime2" ? SqlType::DateTime2 : SqlType::DateTimeOffset;
        col.scale = 7;
    }
}

ColumnDef readColumn(ByteReader& r)
{
    ColumnDef c;
    c.column.name = r.str();
    const uint8_t type = r.u8();
    if (type > static_cast<uint8_t>(SqlType::Variant))
        throw FormatError("unknown column type");
    c.column.type = static_cast<SqlType>(type);
    c.column.maxLength = static_cast<int32_t>(r.u32());
    c.column.precision = static_cast<int32_t>(r.u32());
    c.column.scale = static_cast<int32_t>(r.u32());
    c.column.nullable = r.u8() != 0;
    c.typeName = r.str();
    c.fixedLength = r.u8() != 0;
    upgradeColumnType(c);
    if (r.u8()) {
        Identity id;
        id.seed = r.i64();
        id.increment = r.i64();
        c.identity = id;
    }
    if (r.u8())
        c.defaultValue = r.value();
    return c;
}

void writeDate(ByteWriter& w, DateTimeValue d)
{
    w.u32(static_cast<uint32_t>(d.days));
    w.u32(d.ticks);
}

DateTimeValue readDate(ByteReader& r)
{
    DateTimeValue d;
    d.days = static_cast<int32_t>(r.u32());
    d.ticks = r.u32();
    return d;
}

void checkHeader(ByteReader& r, std::string_view magic)
{
    if (r.raw(magic.size()) != magic)
        throw FormatError("not a sandbox file");
    if (r.raw(formatVersion.size()) != formatVersion)
        throw FormatError("unsupported format version");
}
} // namespace

namespace {
constexpr std::string_view snapshotVersion = "2\n";
constexpr std::string_view recordMagic = "CHG1";
constexpr std::string_view rowRecordMagic = "CHG2";
constexpr size_t recordHeaderBytes = 4 + 4 + 8;

// Everything about the database but its tables and options: name, id, dates, state, collation,
// family GUID, id counters, files and schemas.
void writeHead(ByteWriter& w, const Database& db)
{
    w.str(db.name);
    w.u32(static_cast<uint32_t>(db.databaseId));
    writeDate(w, db.createDate);
    w.u8(static_cast<uint8_t>(db.state));
    w.str(db.collation);
    w.raw(std::string_view(reinterpret_cast<const char*>(db.familyGuid.data()),
                           db.familyGuid.size()));
    w.u32(static_cast<uint32_t>(db.nextObjectId));
    w.u32(static_cast<uint32_t>(db.nextSchemaId));
    w.u32(static_cast<uint32_t>(db.files.size()));
    for (const auto& f : db.files) {
        w.u32(static_cast<uint32_t>(f.fileId));
        w.u8(f.isLog ? 1 : 0);
        w.str(f.logicalName);
        w.str(f.physicalPath.string());
    }
    w.u32(static_cast<uint32_t>(db.schemas.size()));
    for (const auto& s : db.schemas) {
        w.u32(static_cast<uint32_t>(s.schemaId));
        w.str(s.name);
    }
}

void readHead(ByteReader& r, Database& db)
{
    db.name = r.str();
    db.databaseId = static_cast<int>(r.u32());
    db.createDate = readDate(r);
    db.state = static_cast<DatabaseState>(r.u8());
    db.collation = r.str();
    const auto guid = r.raw(16);
    std::memcpy(db.familyGuid.data(), guid.data(), 16);
    db.nextObjectId = static_cast<int>(r.u32());
    db.nextSchemaId = static_cast<int>(r.u32());
    db.files.clear();
    for (uint32_t n = r.u32(); n > 0; --n) {
        DatabaseFile f;
        f.fileId = static_cast<int>(r.u32());
        f.isLog = r.u8() != 0;
        f.logicalName = r.str();
        f.physicalPath = r.str();
        db.files.push_back(std::move(f));
    }
    db.schemas.clear();
    for (uint32_t n = r.u32(); n > 0; --n) {
        Schema s;
        s.schemaId = static_cast<int>(r.u32());
        s.name = r.str();
        db.schemas.push_back(std::move(s));
    }
}

void writeTable(ByteWriter& w, const Table& t)
{
    w.u32(static_cast<uint32_t>(t.objectId));
    w.u32(static_cast<uint32_t>(t.schemaId));
    w.str(t.name);
    writeDate(w, t.createDate);
    writeDate(w, t.modifyDate);
    w.i64(t.identityNext);
    w.u8(t.identitySeeded ? 1 : 0);
    w.u32(static_cast<uint32_t>(t.columns.size()));
    for (const auto& c : t.columns)
        writeColumn(w, c);
    w.u32(static_cast<uint32_t>(t.indexes.size()));
    for (const auto& ix : t.indexes) {
        w.str(ix.name);
        w.u32(static_cast<uint32_t>(ix.indexId));
        w.u8(static_cast<uint8_t>((ix.unique ? 1 : 0) | (ix.clustered ? 2 : 0) |
                                  (ix.primaryKey ? 4 : 0) | (ix.uniqueConstraint ? 8 : 0)));
        w.u32(static_cast<uint32_t>(ix.columns.size()));
        for (const auto& c : ix.columns)
            w.str(c);
    }
    w.u64(t.rows.size());
    for (const auto& row : t.rows) {
        for (size_t i = 0; i < t.columns.size(); ++i)
            w.value(i < row.size() ? row[i] : Value{});
        w.spill();
    }
}

// keepRows false: the rows are checked and skipped (the table comes back without them).
Table readTable(ByteReader& r, size_t totalBytes, bool keepRows = true)
{
    Table t;
    t.objectId = static_cast<int>(r.u32());
    t.schemaId = static_cast<int>(r.u32());
    t.name = r.str();
    t.createDate = readDate(r);
    t.modifyDate = readDate(r);
    t.identityNext = r.i64();
    t.identitySeeded = r.u8() != 0;
    for (uint32_t c = r.u32(); c > 0; --c)
        t.columns.push_back(readColumn(r));
    for (uint32_t c = r.u32(); c > 0; --c) {
        IndexDef ix;
        ix.name = r.str();
        ix.indexId = static_cast<int>(r.u32());
        const uint8_t flags = r.u8();
        ix.unique = flags & 1;
        ix.clustered = flags & 2;
        ix.primaryKey = flags & 4;
        ix.uniqueConstraint = flags & 8;
        for (uint32_t k = r.u32(); k > 0; --k)
            ix.columns.push_back(r.str());
        t.indexes.push_back(std::move(ix));
    }
    const uint64_t rows = r.u64();
    if (rows > totalBytes)
        throw FormatError("row count is corrupt");
    if (!keepRows) {
        for (uint64_t i = 0; i < rows * t.columns.size(); ++i)
            r.skipValue();
        return t;
    }
    t.rows.reserve(rows);
    for (uint64_t i = 0; i < rows; ++i) {
        Row row;
        row.reserve(t.columns.size());
        for (size_t c = 0; c < t.columns.size(); ++c)
            row.push_back(r.value());
        t.rows.push_back(std::move(row));
    }
    return t;
}

void writeOptions(ByteWriter& w, const Database& db, bool cleanShutdown)
{
    w.u8(static_cast<uint8_t>(db.userAccess));
    w.u8(static_cast<uint8_t>(db.recoveryModel));
    // Bit 8 says a user list follows, bit 16 that the access block follows it (guest's
    // CONNECT, then each user's CONNECT, principal id and default schema), bit 32 that the
    // files' allocated sizes come last; files written before any of them existed lack them.
    // Bit 64: a restore over the database did not finish.
    w.u8(static_cast<uint8_t>((db.logChainStarted ? 1 : 0) | (db.logTailPending ? 2 : 0) |
                              (cleanShutdown ? 4 : 0) | (db.users.empty() ? 0 : 8) | 16 | 32 |
                              (db.restoreInterrupted ? 64 : 0)));
    if (!db.users.empty()) {
        w.u32(static_cast<uint32_t>(db.users.size()));
        for (const auto& user : db.users) {
            w.str(user.name);
            w.str(user.login);
        }
    }
    w.u8(db.guestCanConnect ? 1 : 0);
    for (const auto& user : db.users) {
        w.u8(user.canConnect ? 1 : 0);
        w.u32(static_cast<uint32_t>(user.principalId));
        w.str(user.defaultSchema);
    }
    for (const auto& file : db.files)
        w.i64(file.sizePages);
}

void readOptions(ByteReader& r, Database& db)
{
    const uint8_t access = r.u8();
    const uint8_t model = r.u8();
    const uint8_t chain = r.u8();
    if (access > 2 || model < 1 || model > 3)
        throw FormatError("database options are corrupt");
    db.userAccess = static_cast<UserAccess>(access);
    db.recoveryModel = static_cast<RecoveryModel>(model);
    db.logChainStarted = chain & 1;
    db.logTailPending = chain & 2;
    db.cleanShutdown = chain & 4;
    db.restoreInterrupted = chain & 64;
    db.users.clear();
    if (chain & 8) {
        for (uint32_t n = r.u32(); n > 0; --n) {
            DatabaseUser user;
            user.name = r.str();
            user.login = r.str();
            user.principalId = 5 + static_cast<int>(db.users.size());
            db.users.push_back(std::move(user));
        }
    }
    if (chain & 16) {
        db.guestCanConnect = r.u8() != 0;
        for (auto& user : db.users) {
            user.canConnect = r.u8() != 0;
            user.principalId = static_cast<int>(r.u32());
            user.defaultSchema = r.str();
        }
    } else {
        db.guestCanConnect = db.databaseId == 1 || db.databaseId == 2 || db.databaseId == 4;
    }
    if (chain & 32) {
        for (auto& file : db.files) {
            file.sizePages = r.i64();
            if (file.sizePages <= 0)
                throw FormatError("file size is corrupt");
        }
    }
}

// Applies one change record's payload: settings replaced, tables replaced or added, rows
// changed, tables removed. `positions` maps object ids to their place in db.tables and is kept.
void applyRecord(std::string_view payload, bool withRowChanges, Database& db,
                 std::unordered_map<int, size_t>& positions)
{
    ByteReader r(payload);
    Database head;
    readHead(r, head);
    readOptions(r, head);
    db.name = std::move(head.name);
    db.databaseId = head.databaseId;
    db.createDate = head.createDate;
    db.state = head.state;
    db.collation = std::move(head.collation);
    db.familyGuid = head.familyGuid;
    db.nextObjectId = head.nextObjectId;
    db.nextSchemaId = head.nextSchemaId;
    db.files = std::move(head.files);
    db.schemas = std::move(head.schemas);
    db.userAccess = head.userAccess;
    db.recoveryModel = head.recoveryModel;
    db.logChainStarted = head.logChainStarted;
    db.logTailPending = head.logTailPending;
    db.cleanShutdown = head.cleanShutdown;
    db.restoreInterrupted = head.restoreInterrupted;
    db.users = std::move(head.users);
    db.guestCanConnect = head.guestCanConnect;
    for (uint32_t n = r.u32(); n > 0; --n) {
        Table t = readTable(r, payload.size());
        if (const auto it = positions.find(t.objectId); it != positions.end()) {
            db.tables[it->second] = std::move(t);
        } else {
            positions[t.objectId] = db.tables.size();
            db.tables.push_back(std::move(t));
        }
    }
    for (uint32_t n = withRowChanges ? r.u32() : 0; n > 0; --n) {
        const auto it = positions.find(static_cast<int>(r.u32()));
        if (it == positions.end())
            throw FormatError("row changes of a missing table");
        applyRowChanges(r, db.tables[it->second], payload.size());
    }
    std::vector<int> removed;
    for (uint32_t n = r.u32(); n > 0; --n)
        removed.push_back(static_cast<int>(r.u32()));
    if (!r.atEnd())
        throw FormatError("trailing bytes in a change record");
    if (!removed.empty()) {
        std::erase_if(db.tables, [&](const Table& t) {
            return std::find(removed.begin(), removed.end(), t.objectId) != removed.end();
        });
        positions.clear();
        for (size_t i = 0; i < db.tables.size(); ++i)
            positions[db.tables[i].objectId] = i;
    }
}

// The format written before change records existed: the options after the tables, optional.
Database readVersion1(ByteReader& r, std::string_view bytes)
{
    Database db;
    readHead(r, db);
    db.guestCanConnect = db.databaseId == 1 || db.databaseId == 2 || db.databaseId == 4;
    for (uint32_t n = r.u32(); n > 0; --n)
        db.tables.push_back(readTable(r, bytes.size()));
    if (!r.atEnd())
        readOptions(r, db);
    else if (db.databaseId == 1 || db.databaseId == 2 || db.databaseId == 4)
        db.recoveryModel = RecoveryModel::Simple; // written before the options were
    if (!r.atEnd())
        throw FormatError("trailing bytes");
    return db;
}
} // namespace

void writeDatabase(ByteWriter& w, const Database& db, bool cleanShutdown)
{
    w.raw(dataFileMagic);
    w.raw(snapshotVersion);
    writeHead(w, db);
    writeOptions(w, db, cleanShutdown);
    w.u32(static_cast<uint32_t>(db.tables.size()));
    for (const auto& t : db.tables)
        writeTable(w, t);
}

std::string serializeDatabase(const Database& db, bool cleanShutdown)
{
    ByteWriter w;
    writeDatabase(w, db, cleanShutdown);
    return w.take();
}

uint64_t serializedSize(const Database& db, bool cleanShutdown)
{
    ByteWriter w = ByteWriter::counting();
    writeDatabase(w, db, cleanShutdown);
    return w.size();
}

void checkDatabase(std::string_view bytes)
{
    ByteReader r(bytes);
    if (r.raw(dataFileMagic.size()) != dataFileMagic)
        throw FormatError("not a sandbox file");
    if (r.raw(snapshotVersion.size()) != snapshotVersion) {
        (void)deserializeDatabase(bytes); // an older format: small, read in full
        return;
    }
    Database db;
    readHead(r, db);
    readOptions(r, db);
    for (uint32_t n = r.u32(); n > 0; --n)
        (void)readTable(r, bytes.size(), false);
    if (!r.atEnd())
        throw FormatError("trailing bytes");
}

std::string serializeChangeRecord(const Database& db, const std::vector<int>& tableIds,
                                  const RowChanges& rowChanges, bool cleanShutdown)
{
    ByteWriter payload;
    writeHead(payload, db);
    writeOptions(payload, db, cleanShutdown);
    std::vector<const Table*> present;
    std::vector<int> removed;
    for (int id : tableIds) {
        if (const Table* t = db.tableById(id))
            present.push_back(t);
        else
            removed.push_back(id);
    }
    payload.u32(static_cast<uint32_t>(present.size()));
    for (const Table* t : present)
        writeTable(payload, *t);
    std::vector<std::pair<const Table*, const std::vector<RowChange>*>> changed;
    for (const auto& [id, changes] : rowChanges)
        if (const Table* t = db.tableById(id))
            changed.emplace_back(t, &changes);
    payload.u32(static_cast<uint32_t>(changed.size()));
    for (const auto& [t, changes] : changed)
        writeRowChanges(payload, *t, *changes);
    payload.u32(static_cast<uint32_t>(removed.size()));
    for (int id : removed)
        payload.u32(static_cast<uint32_t>(id));
    ByteWriter w;
    w.raw(rowRecordMagic);
    w.u32(static_cast<uint32_t>(payload.bytes().size()));
    w.u64(fnv1a(payload.bytes()));
    w.raw(payload.bytes());
    return w.take();
}

DataFileContents readDataFile(std::string_view bytes)
{
    ByteReader r(bytes);
    if (r.raw(dataFileMagic.size()) != dataFileMagic)
        throw FormatError("not a sandbox file");
    const auto version = r.raw(snapshotVersion.size());
    DataFileContents out;
    if (version == formatVersion) {
        out.database = readVersion1(r, bytes);
        out.snapshotBytes = out.validBytes = bytes.size();
        return out;
    }
    if (version != snapshotVersion)
        throw FormatError("unsupported format version");
    Database& db = out.database;
    readHead(r, db);
    readOptions(r, db);
    std::unordered_map<int, size_t> positions;
    for (uint32_t n = r.u32(); n > 0; --n) {
        db.tables.push_back(readTable(r, bytes.size()));
        positions[db.tables.back().objectId] = db.tables.size() - 1;
    }
    out.snapshotBytes = out.validBytes = r.position();
    // Change records up to the first incomplete or damaged one: a crash while one was being
    // appended leaves the database as the last completed batch left it.
    while (bytes.size() - out.validBytes >= recordHeaderBytes) {
        ByteReader header(bytes.substr(out.validBytes, recordHeaderBytes));
        const std::string_view magic = header.raw(4);
        if (magic != recordMagic && magic != rowRecordMagic)
            break;
        const uint32_t length = header.u32();
        const uint64_t hash = header.u64();
        if (bytes.size() - out.validBytes - recordHeaderBytes < length)
            break;
        const auto payload = bytes.substr(out.validBytes + recordHeaderBytes, length);
        if (fnv1a(payload) != hash)
            break;
        applyRecord(payload, magic == rowRecordMagic, db, positions);
        out.validBytes += recordHeaderBytes + length;
    }
    return out;
}

Database deserializeDatabase(std::string_view bytes)
{
    return readDataFile(bytes).database;
}

std::string serializeLogFile(const LogFileHeader& header)
{
    ByteWriter w;
    w.raw(logFileMagic);
    w.raw(formatVersion);
    w.str(header.databaseName);
    w.raw(std::string_view(reinterpret_cast<const char*>(header.familyGuid.data()),
                           header.familyGuid.size()));
    w.str(header.logicalName);
    return w.take();
}

LogFileHeader deserializeLogFile(std::string_view bytes)
{
    ByteReader r(bytes);
    checkHeader(r, logFileMagic);
    LogFileHeader h;
    h.databaseName = r.str();
    const auto guid = r.raw(16);
    std::memcpy(h.familyGuid.data(), guid.data(), 16);
    h.logicalName = r.str();
    return h;
}

bool looksLikeDataFile(std::string_view bytes)
{
    return bytes.substr(0, dataFileMagic.size()) == dataFileMagic;
}

bool looksLikeLogFile(std::string_view bytes)
{
    return bytes.substr(0, logFileMagic.size()) == logFileMagic;
}

} // namespace sandbox::storage
