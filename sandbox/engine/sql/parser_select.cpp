// SELECT and table sources.
#include "engine/sql/parser_impl.h"

namespace sandbox::sql {

namespace {
bool canBeAlias(const Parser& p, const Token& t)
{
    if (t.kind == Token::Kind::QuotedIdentifier || t.kind == Token::Kind::String)
        return true;
    return t.kind == Token::Kind::Identifier && !isReservedKeyword(t.text) && !p.startsStatement(t);
}

bool isTableHint(const Token& t)
{
    for (const char* hint : {"NOLOCK", "HOLDLOCK", "NOWAIT", "PAGLOCK", "READCOMMITTED", "READPAST",
                             "READUNCOMMITTED", "REPEATABLEREAD", "ROWLOCK", "SERIALIZABLE",
                             "TABLOCK", "TABLOCKX", "UPDLOCK", "XLOCK", "INDEX"})
        if (t.isWord(hint))
            return true;
    return false;
}

void skipTableHints(Parser& p)
{
    const bool withHints = p.peek().isWord("WITH") && p.peek(1).isSymbol("(");
    if (withHints || (p.peek().isSymbol("(") && isTableHint(p.peek(1)))) {
        if (withHints)
            p.next();
        p.next();
        for (int depth = 1; depth > 0;) { // INDEX(ix) nests
            if (p.atEnd())
                p.failHere();
            const Token& t = p.next();
            depth += t.isSymbol("(") ? 1 : t.isSymbol(")") ? -1 : 0;
        }
    }
}
} // namespace

TableRef Parser::parseTableRef()
{
    TableRef ref;
    if (peek().isSymbol("("))
        failHere(); // derived tables are not supported
    ref.name = parseObjectName();
    // "t (NOLOCK)" is the old spelling of a table hint, not a function call.
    if (peek().isSymbol("(") && !isTableHint(peek(1))) {
        next();
        ref.isFunctionCall = true;
        if (!peek().isSymbol(")")) {
            do
                ref.arguments.push_back(parseExpression());
            while (acceptSymbol(","));
        }
        expectSymbol(")");
    }
    skipTableHints(*this);
    if (acceptWord("AS")) {
        ref.alias = parseName();
    } else if (peek().kind != Token::Kind::String && canBeAlias(*this, peek())) {
        ref.alias = next().text;
    }
    skipTableHints(*this);
    return ref;
}

SelectStatement Parser::parseSelect()
{
    expectWord("SELECT");
    SelectStatement s;
    if (acceptWord("DISTINCT"))
        s.distinct = true;
    else
        acceptWord("ALL");
    if (acceptWord("TOP")) {
        if (acceptSymbol("(")) {
            s.top = parseExpression();
            expectSymbol(")");
        } else {
            s.top = parsePrimary();
        }
        if (peek().isWord("PERCENT"))
            failHere();
    }
    do {
        SelectItem item;
        if (acceptSymbol("*")) {
            item.star = true;
        } else if (peek().isName() && peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
            item.star = true;
            item.qualifier = next().text;
            next();
            next();
        } else if (peek().kind == Token::Kind::Variable && peek(1).isSymbol("=")) {
            requireDeclared(peek());
            item.variable = next().text;
            next();
            item.expr = parseExpression();
        } else if (peek().isName() && peek(1).isSymbol("=") && canBeAlias(*this, peek())) {
            item.alias = next().text;
            next();
            item.expr = parseExpression();
        } else {
            item.expr = parseExpression();
            if (acceptWord("AS")) {
                item.alias = parseNameOrString();
            } else if (canBeAlias(*this, peek())) {
                item.alias = next().text;
            }
        }
        // Either every item assigns a variable or none does.
        if (!s.items.empty() && s.items.front().variable.empty() != item.variable.empty())
            throw errors::assignmentWithRetrieval();
        s.items.push_back(std::move(item));
    } while (acceptSymbol(","));
    if (acceptWord("INTO")) {
        if (!s.items.front().variable.empty())
            failHere();
        s.into = parseObjectName();
    }
    if (acceptWord("FROM")) {
        s.from = parseTableRef();
        for (;;) {
            Join join;
            if (acceptSymbol(",")) {
                join.kind = Join::Kind::Cross;
                join.table = parseTableRef();
                s.joins.push_back(std::move(join));
                continue;
            }
            const bool outerApply = peek().isWord("OUTER") && peek(1).isWord("APPLY");
            if (outerApply || (peek().isWord("CROSS") && peek(1).isWord("APPLY"))) {
                next();
                next();
                join.kind = outerApply ? Join::Kind::OuterApply : Join::Kind::CrossApply;
                join.table = parseTableRef();
                s.joins.push_back(std::move(join));
                continue;
            }
            if (acceptWord("CROSS")) {
                expectWord("JOIN");
                join.kind = Join::Kind::Cross;
                join.table = parseTableRef();
                s.joins.push_back(std::move(join));
                continue;
            }
            if (acceptWord("LEFT")) {
                acceptWord("OUTER");
                expectWord("JOIN");
                join.kind = Join::Kind::Left;
            } else if (acceptWord("INNER")) {
                expectWord("JOIN");
            } else if (!acceptWord("JOIN")) {
                break;
            }
            join.table = parseTableRef();
            expectWord("ON");
            join.on = parseExpression();
            s.joins.push_back(std::move(join));
        }
    }
    if (acceptWord("WHERE"))
        s.where = parseExpression();
    if (acceptWord("GROUP")) {
        expectWord("BY");
        do {
            s.groupBy.push_back(parseExpression());
        } while (acceptSymbol(","));
    }
    if (acceptWord("ORDER")) {
        expectWord("BY");
        do {
            OrderItem item;
            item.expr = parseExpression();
            if (acceptWord("DESC"))
                item.descending = true;
            else
                acceptWord("ASC");
            s.orderBy.push_back(std::move(item));
        } while (acceptSymbol(","));
    }
    return s;
}

} // namespace sandbox::sql
