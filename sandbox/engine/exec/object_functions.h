#pragma once
// OBJECT_ID and OBJECTPROPERTY (object_functions.cpp); also what dbo.sysobjects lists.

#include "engine/exec/evaluator.h"

#include <optional>
#include <string>

namespace sandbox::exec {

// A table (index null) or one of its PRIMARY KEY / UNIQUE constraints.
struct DatabaseObject
{
    const storage::Table* table = nullptr;
    const storage::IndexDef* index = nullptr;
    std::string type; // U, PK, UQ
};

std::optional<DatabaseObject> findObjectById(const storage::Database& db, int64_t id);

// OBJECT_ID(N'[db.][schema.]name' [, N'type']): nullopt (NULL) when there is no such object of
// that type.
std::optional<int64_t> objectId(const EvalEnv& env, const std::string& name,
                                const std::optional<std::string>& type);

// OBJECTPROPERTY(id, N'property') in the current database: 1 / 0, or nullopt (NULL) for an
// unknown id or property.
std::optional<int64_t> objectProperty(const EvalEnv& env, int64_t id, const std::string& property);

} // namespace sandbox::exec
