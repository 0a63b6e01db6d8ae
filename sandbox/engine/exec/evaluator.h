#pragma once
// Expression typing and evaluation over the rows of a FROM clause (or no row at all).

#include "engine/exec/values.h"
#include "engine/runtime/session_options.h"
#include "engine/sql/ast.h"
#include "engine/storage/instance.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sandbox::exec {

class ParameterBindings;
struct TempTables;

struct SourceColumn
{
    std::string qualifier; // alias, or the table's name
    Column column;
};

struct Scope
{
    std::vector<SourceColumn> columns;
};

// What functions such as DB_NAME(), @@SPID and SERVERPROPERTY() read.
struct EvalEnv
{
    const SessionContext& session;
    storage::Instance& instance;
    std::string serverName;
    std::optional<int64_t> lastIdentity;
    uint64_t lastRowCount = 0;
    const ParameterBindings* parameters = nullptr; // a parameterised batch's @variables
    const TempTables* tempTables = nullptr;        // the session's #tables (OBJECT_ID)
    const SessionOptions* options = nullptr;       // SET options (nullptr: the defaults)
    // EXISTS (subquery): whether the query has a row (set by the statement runtime).
    std::function<bool(const sql::SelectStatement&)> exists;
};

class Evaluator
{
public:
    Evaluator(const EvalEnv& env, const Scope& scope) : m_env(env), m_scope(scope) {}

    // The result type; also checks names (207, 209, 4104) and functions (195) without any row.
    Column typeOf(const sql::Expr& e);
    // `row` holds the scope's values (nullptr: no row, columns read as NULL). `group` is the set
    // of rows an aggregate runs over (SELECT with COUNT/SUM/... or GROUP BY).
    Datum eval(const sql::Expr& e, const storage::Row* row,
               const std::vector<const storage::Row*>* group = nullptr);
    // WHERE / ON / CASE WHEN: true, false or unknown (nullopt).
    std::optional<bool> truth(const sql::Expr& e, const storage::Row* row,
                              const std::vector<const storage::Row*>* group = nullptr);

    static bool containsAggregate(const sql::Expr& e);
    static bool isAggregate(const std::string& functionName);
    // Index of the column a Column expression names (throws 207/209/4104).
    int columnIndex(const sql::Expr& e);

private:
    Datum evalFunction(const sql::Expr& e, const storage::Row* row,
                       const std::vector<const storage::Row*>* group);
    Datum evalAggregate(const sql::Expr& e, const std::vector<const storage::Row*>* group);
    Datum evalGlobal(const sql::Expr& e);
    Datum evalBinary(const sql::Expr& e, const storage::Row* row,
                     const std::vector<const storage::Row*>* group);
    Column computeType(const sql::Expr& e);
    Column functionType(const sql::Expr& e); // builtin_functions.cpp
    Datum boolean(std::optional<bool> v) const;

    const EvalEnv& m_env;
    const Scope& m_scope;
    std::unordered_map<const sql::Expr*, int> m_columnIndexes;
    std::unordered_map<const sql::Expr*, Column> m_types;
};

std::string serverProperty(const EvalEnv& env, const std::string& name, bool& isNull);
std::string versionString();

} // namespace sandbox::exec
