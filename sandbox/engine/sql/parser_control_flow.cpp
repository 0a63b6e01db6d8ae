// IF ... ELSE, BEGIN ... END, RAISERROR and THROW.
#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

namespace sandbox::sql {

namespace {
// A predicate, as IF's condition must be (4145 otherwise).
bool isCondition(const Expr& e)
{
    switch (e.kind) {
    case Expr::Kind::Binary:
        return e.op == "=" || e.op == "<>" || e.op == "<" || e.op == ">" || e.op == "<=" ||
               e.op == ">=" || e.op == "AND" || e.op == "OR";
    case Expr::Kind::Unary:
        return e.op == "NOT";
    case Expr::Kind::IsNull:
    case Expr::Kind::Like:
    case Expr::Kind::InList:
    case Expr::Kind::Between:
    case Expr::Kind::Exists:
        return true;
    default:
        return false;
    }
}
} // namespace

Statement Parser::parseOneStatement()
{
    const size_t begin = position();
    Statement statement;
    statement.line = peek().line;
    statement.node = parseStatement(false);
    statement.text = text::trim(sourceBetween(begin, position()));
    return statement;
}

StatementNode Parser::parseIf()
{
    expectWord("IF");
    IfStatement s;
    s.condition = parseExpression();
    if (!isCondition(*s.condition)) {
        const Token& t = peek();
        throw SqlError(4145, 15, 1,
                       "An expression of non-boolean type specified in a context where a "
                       "condition is expected, near '" +
                           (t.kind == Token::Kind::End ? std::string() : t.text) + "'.")
            .atLine(t.line);
    }
    if (atEnd() || peek().isWord("ELSE"))
        failHere(); // IF needs a statement
    auto branch = [&] {
        auto block = std::make_shared<Block>();
        block->statements.push_back(parseOneStatement());
        return block;
    };
    s.then = branch();
    // `IF c SELECT 1; ELSE SELECT 2` is one statement.
    if (peek().isSymbol(";") && peek(1).isWord("ELSE"))
        next();
    if (acceptWord("ELSE")) {
        if (atEnd())
            failHere();
        s.otherwise = branch();
    }
    return s;
}

StatementNode Parser::parseBlock()
{
    expectWord("BEGIN");
    if (peek().isWord("TRY") || peek().isWord("CATCH"))
        failHere(); // TRY ... CATCH is not offered
    auto block = std::make_shared<Block>();
    for (;;) {
        if (acceptSymbol(";"))
            continue;
        if (atEnd())
            failHere(); // a BEGIN without its END
        if (peek().isWord("END")) {
            if (block->statements.empty()) // BEGIN END with nothing between
                throw errors::syntaxNear(peek().text).atLine(peek().line);
            next();
            break;
        }
        if (!block->statements.empty() && !m_tokens[position() - 1].isSymbol(";") &&
            !startsStatement(peek()) && !peek().isWord("THROW"))
            failHere();
        if (peek().isWord("THROW") && !block->statements.empty() &&
            !m_tokens[position() - 1].isSymbol(";"))
            failHere(); // the statement before THROW must end with ';'
        block->statements.push_back(parseOneStatement());
    }
    return BlockStatement{block};
}

StatementNode Parser::parseRaiserror()
{
    expectWord("RAISERROR");
    RaiserrorStatement s;
    expectSymbol("(");
    s.message = parseExpression();
    expectSymbol(",");
    s.severity = parseExpression();
    expectSymbol(",");
    s.state = parseExpression();
    while (acceptSymbol(","))
        s.arguments.push_back(parseExpression());
    expectSymbol(")");
    if (s.arguments.size() > 20)
        throw SqlError(2747, 16, 1,
                       "Too many substitution parameters for RAISERROR. Cannot exceed 20 "
                       "substitution parameters.");
    if (acceptWord("WITH")) {
        do {
            if (acceptWord("LOG"))
                s.withLog = true;
            else if (acceptWord("NOWAIT"))
                s.withNowait = true;
            else if (acceptWord("SETERROR"))
                s.withSetError = true;
            else
                failHere();
        } while (acceptSymbol(","));
    }
    return s;
}

StatementNode Parser::parseThrow()
{
    const Token& word = next(); // THROW
    ThrowStatement s;
    if (atEnd() || peek().isSymbol(";") || peek().isWord("END") || peek().isWord("ELSE"))
        throw SqlError(10704, 15, 1,
                       "To rethrow an error, a THROW statement must be used inside a CATCH "
                       "block. Insert the THROW statement inside a CATCH block, or add error "
                       "parameters to the THROW statement.")
            .atLine(word.line);
    s.number = parseExpression();
    expectSymbol(",");
    s.message = parseExpression();
    expectSymbol(",");
    s.state = parseExpression();
    return s;
}

} // namespace sandbox::sql
