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
    // Every variable the batch declares, in the order written: a variable exists for the whole
    // batch from its DECLARE on, whether or not that DECLARE runs.
    std::vector<VariableDeclaration> variables;
};

// predeclared: the @names already known (a parameterised batch's parameters). A variable used
// before its DECLARE is 137, one declared twice 134, both before anything runs.
// quotedIdentifier: the session's SET QUOTED_IDENTIFIER as the batch starts.
ParseResult parseBatch(std::string_view batch, const std::vector<std::string>& predeclared = {},
                       bool quotedIdentifier = true);

} // namespace sandbox::sql
