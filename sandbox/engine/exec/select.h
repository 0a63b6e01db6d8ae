#pragma once
// SELECT: sources, joins, WHERE, aggregates/GROUP BY, ORDER BY, DISTINCT, TOP.

#include "engine/exec/runtime.h"

namespace sandbox::exec {

struct QueryResult
{
    std::vector<Column> columns;
    std::vector<storage::Row> rows;
    // For SELECT INTO, per column: NULL allowed (a plain column reference keeps NOT NULL).
    std::vector<bool> intoNullable;
};

QueryResult runSelect(Runtime& rt, const sql::SelectStatement& select);

} // namespace sandbox::exec
