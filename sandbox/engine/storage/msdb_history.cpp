#include "engine/storage/msdb_history.h"

#include "engine/storage/instance.h"

namespace sandbox::storage {

namespace {

constexpr int msdbId = 4;
const char* const backupSetName = "backupset";
const char* const restoreHistoryName = "restorehistory";

ColumnDef column(const std::string& name, SqlType type, const std::string& typeName,
                 int maxLength = 0, bool nullable = true)
{
    ColumnDef c;
    c.column.name = name;
    c.column.type = type;
    c.column.maxLength = maxLength;
    c.column.nullable = nullable;
    c.typeName = typeName;
    c.fixedLength = typeName == "char";
    c.column.fixedLength = c.fixedLength;
    c.column.ansi = typeName == "char" || typeName == "varchar";
    return c;
}

ColumnDef identityColumn(const std::string& name)
{
    ColumnDef c = column(name, SqlType::Int, "int", 0, false);
    c.identity = Identity{};
    return c;
}

ColumnDef text(const std::string& name, int length = 128)
{
    return column(name, SqlType::NVarChar, "nvarchar", length);
}

ColumnDef dateTime(const std::string& name)
{
    return column(name, SqlType::DateTime, "datetime");
}

Table backupSetTable()
{
    Table t;
    t.name = backupSetName;
    t.columns = {identityColumn("backup_set_id"),
                 column("position", SqlType::Int, "int"),
                 text("name"),
                 text("user_name"),
                 dateTime("backup_start_date"),
                 dateTime("backup_finish_date"),
                 column("type", SqlType::NVarChar, "char", 1),
                 text("database_name"),
                 text("server_name"),
                 text("machine_name")};
    t.indexes.push_back({"PK__backupse__21F2D1F3", 1, {"backup_set_id"}, true, true, true});
    return t;
}

Table restoreHistoryTable()
{
    Table t;
    t.name = restoreHistoryName;
    t.columns = {identityColumn("restore_history_id"),
                 dateTime("restore_date"),
                 text("destination_database_name"),
                 text("user_name"),
                 column("backup_set_id", SqlType::Int, "int", 0, false),
                 column("restore_type", SqlType::NVarChar, "char", 1),
                 column("replace", SqlType::Bit, "bit"),
                 column("recovery", SqlType::Bit, "bit")};
    t.indexes.push_back({"PK__restoreh__8D6F1B4E", 1, {"restore_history_id"}, true, true, true});
    return t;
}

bool isHistoryName(const std::string& name)
{
    return equalsIgnoreCase(name, backupSetName) || equalsIgnoreCase(name, restoreHistoryName);
}

// The identity value the next row of `table` takes (its only identity column is the first).
int64_t takeIdentity(Table& table)
{
    if (!table.identitySeeded) {
        table.identityNext = table.columns.front().identity->seed;
        table.identitySeeded = true;
    }
    const int64_t value = table.identityNext;
    table.identityNext += table.columns.front().identity->increment;
    return value;
}

Value orNull(const std::string& text)
{
    return text.empty() ? Value{} : Value{text};
}

} // namespace

bool ensureHistoryTables(Database& msdb)
{
    bool added = false;
    for (Table table : {backupSetTable(), restoreHistoryTable()}) {
        if (msdb.findTable(1, table.name))
            continue;
        table.objectId = msdb.nextObjectId++;
        table.createDate = table.modifyDate = currentDateTime();
        msdb.addTable(std::move(table));
        added = true;
    }
    return added;
}

bool isHistoryTable(const Database& db, const Table& table)
{
    return db.databaseId == msdbId && table.schemaId == 1 && isHistoryName(table.name);
}

void recordRestore(Instance& instance, const RestoredSet& set, const RestoreRecord& restore)
{
    Database* msdb = instance.findById(msdbId);
    if (!msdb || msdb->state != DatabaseState::Online)
        return;
    if (ensureHistoryTables(*msdb))
        instance.save(*msdb);
    Table* sets = msdb->findTable(1, backupSetName);
    Table* history = msdb->findTable(1, restoreHistoryName);
    if (!sets || !history)
        return;
    const int64_t setId = takeIdentity(*sets);
    sets->rows.push_back({setId, int64_t{set.position}, orNull(set.name), orNull(set.userName),
                          set.startDate, set.finishDate, std::string(1, set.type),
                          orNull(set.databaseName), orNull(set.serverName),
                          orNull(set.machineName)});
    history->rows.push_back({takeIdentity(*history), currentDateTime(), restore.destination,
                             orNull(restore.userName), setId, std::string(1, set.type),
                             int64_t{restore.replace ? 1 : 0}, int64_t{restore.recovery ? 1 : 0}});
    instance.saveTable(*msdb, sets->objectId);
    instance.saveTable(*msdb, history->objectId);
}

} // namespace sandbox::storage
