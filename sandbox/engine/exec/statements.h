#pragma once
// Executors of the data, definition and session statements. Each throws SqlError on failure and
// reports its row count through rt.ctx.setRowCount().

#include "engine/exec/runtime.h"

namespace sandbox::exec {

void executeSelect(Runtime& rt, const sql::SelectStatement& s);
void executeSelectInto(Runtime& rt, const sql::SelectStatement& s); // select_into.cpp
void executeInsert(Runtime& rt, const sql::InsertStatement& s);
void executeUpdate(Runtime& rt, const sql::UpdateStatement& s);
void executeDelete(Runtime& rt, const sql::DeleteStatement& s);

void executeCreateDatabase(Runtime& rt, const sql::CreateDatabaseStatement& s);
void executeDropDatabase(Runtime& rt, const sql::DropDatabaseStatement& s);
void executeAlterDatabase(Runtime& rt, const sql::AlterDatabaseStatement& s);
void executeCreateSchema(Runtime& rt, const sql::CreateSchemaStatement& s);
void executeCreateUser(Runtime& rt, const sql::CreateUserStatement& s);
void executeDropUser(Runtime& rt, const sql::DropUserStatement& s);
void executeConnectPermission(Runtime& rt, const sql::ConnectPermissionStatement& s);
void executeCreateTable(Runtime& rt, const sql::CreateTableStatement& s);
void executeDropTable(Runtime& rt, const sql::DropTableStatement& s);
void executeCreateIndex(Runtime& rt, const sql::CreateIndexStatement& s);
void executeAlterTable(Runtime& rt, const sql::AlterTableStatement& s); // alter_table.cpp

void executeUse(Runtime& rt, const sql::UseStatement& s);
void executeSet(Runtime& rt, const sql::SetStatement& s);
// SET <option> ...: the session's SET options (set_options.cpp).
void applySetOptions(Runtime& rt, const sql::SetStatement& s);
// DBCC USEROPTIONS: the options that are set, and their values.
void executeUserOptions(Runtime& rt, bool noInfoMsgs);
struct QueryResult;
// SET TEXTSIZE: (max) and text values of a result cut to that many bytes (UTF-16 for text).
void applyTextSize(const SessionOptions& options, QueryResult& result);
void executePrint(Runtime& rt, const sql::PrintStatement& s);
void executeExec(Runtime& rt, const sql::ExecStatement& s);
void executeSandbox(Runtime& rt, const sql::SandboxStatement& s);

// Unique-key checks shared by INSERT, UPDATE and CREATE INDEX: the normalised key of `row` for
// index `ix` ((1, abc) as SQL Server prints it in 2627), or nullopt when it has a NULL part in a
// unique index that allows it.
std::string keyText(const storage::Table& table, const storage::IndexDef& ix,
                    const storage::Row& row);
// The name SQL Server makes for a PRIMARY KEY or UNIQUE constraint given none: PK__ or UQ__,
// the table's first 8 characters, __ and 16 random hex digits.
std::string generatedKeyName(bool primaryKey, const std::string& table);
// The first key of `table`'s rows that an earlier row already has for index `ix`, as keyText
// prints it (what 1505 names); empty when none repeats.
std::string duplicateKey(const storage::Table& table, const storage::IndexDef& ix);
// Throws 2627 / 2601 if `rows` hold two equal keys for a unique index of `table`.
void checkUniqueKeys(const storage::Table& table, const std::vector<storage::Row>& rows,
                     const std::string& schemaName, const std::vector<storage::Row>& added = {});

} // namespace sandbox::exec
