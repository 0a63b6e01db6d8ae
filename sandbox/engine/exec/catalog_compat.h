#pragma once
// dbo.sysobjects and the SET option columns of sys.dm_exec_sessions (catalog_compat.cpp).

#include "engine/exec/runtime.h"

namespace sandbox::exec {

// The documented option columns of sys.dm_exec_sessions, and one session's values for them.
std::vector<Column> sessionOptionColumns();
void appendSessionOptions(storage::Row& row, const SessionOptions& options);

// dbo.sysobjects: user tables (U) and their PRIMARY KEY / UNIQUE constraints (PK, UQ).
std::vector<Column> sysobjectsColumns();
void sysobjectsRows(Relation& r, const storage::Database& db);

} // namespace sandbox::exec
