// INSERT, UPDATE, DELETE.
#include "engine/sql/parser_impl.h"

namespace sandbox::sql {

StatementNode Parser::parseInsert()
{
    expectWord("INSERT");
    acceptWord("INTO");
    InsertStatement s;
    s.table = parseObjectName();
    if (acceptSymbol("(")) {
        do {
            s.columns.push_back(parseName());
        } while (acceptSymbol(","));
        expectSymbol(")");
    }
    if (acceptWord("DEFAULT")) {
        expectWord("VALUES");
        s.defaultValues = true;
        return s;
    }
    if (peek().isWord("SELECT")) {
        s.select = parseSelect();
        // Rows to insert are retrieved data: a SELECT that assigns variables gives none.
        if (!s.select->items.front().variable.empty())
            throw errors::assignmentWithRetrieval();
        if (s.select->into)
            throw errors::syntaxNearKeyword("INTO");
        return s;
    }
    expectWord("VALUES");
    do {
        expectSymbol("(");
        std::vector<ExprPtr> row;
        do {
            const size_t begin = position();
            if (acceptWord("DEFAULT")) {
                Expr e;
                e.kind = Expr::Kind::Function;
                e.op = "DEFAULT";
                row.push_back(finish(std::move(e), begin));
            } else {
                row.push_back(parseExpression());
            }
        } while (acceptSymbol(","));
        expectSymbol(")");
        s.rows.push_back(std::move(row));
    } while (acceptSymbol(","));
    return s;
}

StatementNode Parser::parseUpdate()
{
    expectWord("UPDATE");
    UpdateStatement s;
    s.table = parseObjectName();
    expectWord("SET");
    do {
        std::string column = parseName();
        // Allow t.col = ...
        while (acceptSymbol("."))
            column = parseName();
        expectSymbol("=");
        s.assignments.emplace_back(std::move(column), parseExpression());
    } while (acceptSymbol(","));
    if (acceptWord("WHERE"))
        s.where = parseExpression();
    return s;
}

StatementNode Parser::parseDelete()
{
    expectWord("DELETE");
    acceptWord("FROM");
    DeleteStatement s;
    s.table = parseObjectName();
    if (acceptWord("WHERE"))
        s.where = parseExpression();
    return s;
}

} // namespace sandbox::sql
