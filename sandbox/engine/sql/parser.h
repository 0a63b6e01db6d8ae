#pragma once
// Parses a whole T-SQL batch. Nothing in a batch runs unless all of it parses.

#include "engine/api/sql_error.h"
#include "engine/sql/ast.h"

#include <string_view>
#include <vector>

namespace sandbox::sql {

struct ParseResult
{
    std::vector<Statement> statements;
    std::vector<SqlError> errors; // non-empty: the batch failed to parse (send all, run nothing)
};

// quotedIdentifier: the session's SET QUOTED_IDENTIFIER as the batch starts.
ParseResult parseBatch(std::string_view batch, bool quotedIdentifier = true);

} // namespace sandbox::sql
