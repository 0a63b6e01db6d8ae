// ALTER TABLE ... ADD CONSTRAINT: the keys and defaults script generators add after CREATE TABLE.
#include "engine/sql/parser_impl.h"

namespace sandbox::sql {

TableConstraint Parser::parseKeyConstraint(std::string name)
{
    TableConstraint c;
    c.name = std::move(name);
    if (acceptWord("PRIMARY")) {
        expectWord("KEY");
        c.primaryKey = true;
    } else {
        expectWord("UNIQUE");
        c.unique = true;
    }
    if (acceptWord("CLUSTERED"))
        c.clustered = true;
    else if (acceptWord("NONCLUSTERED"))
        c.clustered = false;
    expectSymbol("(");
    do {
        c.columns.push_back(parseName());
        if (!acceptWord("ASC"))
            acceptWord("DESC");
    } while (acceptSymbol(","));
    expectSymbol(")");
    // Index options and the filegroup: accepted, not kept.
    if (acceptWord("WITH")) {
        if (acceptSymbol("(")) {
            skipToClosingParenthesis();
        } else {
            expectWord("FILLFACTOR");
            expectSymbol("=");
            parseInteger();
        }
    }
    if (acceptWord("ON"))
        parseName();
    return c;
}

StatementNode Parser::parseAlterTable()
{
    expectWord("TABLE");
    AlterTableStatement s;
    s.table = parseObjectName();
    // WITH NOCHECK / CHECK only concerns FOREIGN KEY and CHECK constraints.
    if (acceptWord("WITH") && !acceptWord("NOCHECK"))
        expectWord("CHECK");
    expectWord("ADD");
    do {
        std::string name;
        if (acceptWord("CONSTRAINT"))
            name = parseName();
        if (acceptWord("DEFAULT")) {
            DefaultConstraint d;
            d.name = std::move(name);
            d.value = parseUnary();
            expectWord("FOR");
            d.column = parseName();
            s.defaults.push_back(std::move(d));
        } else if (peek().isWord("PRIMARY") || peek().isWord("UNIQUE")) {
            s.keys.push_back(parseKeyConstraint(std::move(name)));
        } else {
            failHere(); // new columns, FOREIGN KEY and CHECK are not offered
        }
    } while (acceptSymbol(","));
    return s;
}

} // namespace sandbox::sql
