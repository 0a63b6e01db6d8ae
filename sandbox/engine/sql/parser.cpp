#include "engine/sql/parser.h"

#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

#include <array>
#include <charconv>

namespace sandbox::sql {

std::string ObjectName::display() const
{
    std::string out;
    if (!database.empty())
        out = database + "." + (schema.empty() ? std::string() : schema) + ".";
    else if (!schema.empty())
        out = schema + ".";
    return out + name;
}

ParseResult parseBatch(std::string_view batch, const std::vector<std::string>& predeclared,
                       bool quotedIdentifier)
{
    ParseResult result;
    std::vector<Token> tokens;
    result.errors = tokenize(batch, tokens, quotedIdentifier);
    if (!result.errors.empty())
        return result;
    try {
        Parser parser(batch, std::move(tokens));
        parser.checkVariables(predeclared);
        result.statements = parser.parseAll();
        result.variables = parser.declaredVariables();
    } catch (SqlError& error) {
        if (error.line() == 0)
            error.atLine(1);
        result.errors.push_back(error);
        result.statements.clear();
    } catch (const std::exception&) {
        // A number too large for the field it fills, and the like.
        result.errors.push_back(errors::syntaxNear(std::string(batch.substr(0, 30))).atLine(1));
        result.statements.clear();
    }
    return result;
}

const Token& Parser::peek(size_t ahead) const
{
    if (m_pos + ahead < m_tokens.size())
        return m_tokens[m_pos + ahead];
    return m_end;
}

const Token& Parser::next()
{
    const Token& t = peek();
    if (m_pos < m_tokens.size())
        ++m_pos;
    return t;
}

bool Parser::acceptWord(std::string_view word)
{
    if (peek().isWord(word)) {
        next();
        return true;
    }
    return false;
}

void Parser::skipToClosingParenthesis()
{
    int depth = 1;
    while (depth > 0) {
        if (atEnd())
            failHere();
        if (peek().isSymbol("("))
            ++depth;
        else if (peek().isSymbol(")"))
            --depth;
        next();
    }
}

bool Parser::acceptSymbol(std::string_view symbol)
{
    if (peek().isSymbol(symbol)) {
        next();
        return true;
    }
    return false;
}

void Parser::expectWord(std::string_view word)
{
    if (!acceptWord(word))
        failHere();
}

void Parser::expectSymbol(std::string_view symbol)
{
    if (!acceptSymbol(symbol))
        failHere();
}

void Parser::fail(const Token& token) const
{
    const Token* t = &token;
    if (t->kind == Token::Kind::End) {
        if (m_tokens.empty())
            throw errors::syntaxNear("");
        t = &m_tokens.back();
    }
    if (t->kind == Token::Kind::Identifier && isReservedKeyword(t->text))
        throw errors::syntaxNearKeyword(t->text).atLine(t->line);
    if (t->kind == Token::Kind::Binary)
        throw errors::syntaxNear("0x" + t->text).atLine(t->line);
    throw errors::syntaxNear(t->text).atLine(t->line);
}

std::string Parser::parseName()
{
    const Token& t = peek();
    if (t.kind == Token::Kind::QuotedIdentifier ||
        (t.kind == Token::Kind::Identifier && !isReservedKeyword(t.text)))
        return next().text;
    failHere();
}

std::string Parser::parseNameOrString()
{
    if (peek().kind == Token::Kind::String)
        return next().text;
    return parseName();
}

ObjectName Parser::parseObjectName()
{
    std::vector<std::string> parts;
    parts.push_back(parseName());
    while (peek().isSymbol(".")) {
        next();
        if (peek().isSymbol(".")) {
            parts.emplace_back();
            continue;
        }
        parts.push_back(parseName());
    }
    if (parts.size() > 4 || parts.back().empty())
        failHere();
    ObjectName name;
    name.name = parts.back();
    if (parts.size() >= 2)
        name.schema = parts[parts.size() - 2];
    if (parts.size() >= 3)
        name.database = parts[parts.size() - 3];
    return name;
}

TypeSpec Parser::parseType()
{
    TypeSpec type;
    const Token& t = peek();
    if (!t.isName())
        failHere();
    type.name = text::lowerAscii(next().text);
    if (type.name == "double" && acceptWord("PRECISION"))
        type.name = "float";
    if (acceptSymbol("(")) {
        if (acceptWord("MAX")) {
            type.length = -1;
        } else {
            const int64_t first = parseInteger();
            if (acceptSymbol(",")) {
                type.precision = static_cast<int>(first);
                type.scale = static_cast<int>(parseInteger());
            } else {
                type.length = static_cast<int>(first);
                type.precision = static_cast<int>(first);
            }
        }
        expectSymbol(")");
    }
    return type;
}

int64_t Parser::parseInteger()
{
    bool negative = false;
    if (acceptSymbol("-"))
        negative = true;
    else
        acceptSymbol("+");
    const Token& t = peek();
    if (t.kind != Token::Kind::Number)
        failHere();
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
    if (ec != std::errc() || ptr != t.text.data() + t.text.size())
        failHere();
    next();
    return negative ? -value : value;
}

std::string Parser::parseString()
{
    if (peek().kind != Token::Kind::String)
        failHere();
    return next().text;
}

bool Parser::startsStatement(const Token& token) const
{
    static const std::array<std::string_view, 29> starters = {
        "SELECT",     "INSERT",  "UPDATE", "DELETE",  "CREATE",   "DROP",    "ALTER",   "USE",
        "SET",        "PRINT",   "EXEC",   "EXECUTE", "SANDBOX",  "BACKUP",  "RESTORE", "DBCC",
        "CHECKPOINT", "WAITFOR", "BEGIN",  "COMMIT",  "ROLLBACK", "DECLARE", "IF",      "WHILE",
        "RETURN",     "GRANT",   "REVOKE", "DENY",    "RAISERROR"};
    if (token.kind != Token::Kind::Identifier)
        return false;
    for (auto word : starters)
        if (token.isWord(word))
            return true;
    return false;
}

std::string_view Parser::sourceBetween(size_t firstToken, size_t lastTokenExclusive) const
{
    if (firstToken >= lastTokenExclusive || firstToken >= m_tokens.size())
        return {};
    const size_t b = m_tokens[firstToken].begin;
    const size_t e = m_tokens[std::min(lastTokenExclusive, m_tokens.size()) - 1].end;
    return m_batch.substr(b, e - b);
}

std::vector<Statement> Parser::parseAll()
{
    std::vector<Statement> statements;
    while (!atEnd()) {
        if (acceptSymbol(";"))
            continue;
        const size_t begin = m_pos;
        Statement statement;
        statement.line = peek().line;
        statement.node = parseStatement(statements.empty());
        statement.text = text::trim(sourceBetween(begin, m_pos));
        statements.push_back(std::move(statement));
        if (acceptSymbol(";") || atEnd())
            continue;
        if (!startsStatement(peek()))
            failHere();
    }
    return statements;
}

StatementNode Parser::parseStatement(bool firstInBatch)
{
    const Token& t = peek();
    if (t.isWord("SELECT"))
        return parseSelect();
    if (t.isWord("INSERT"))
        return parseInsert();
    if (t.isWord("UPDATE"))
        return parseUpdate();
    if (t.isWord("DELETE"))
        return parseDelete();
    if (t.isWord("CREATE"))
        return parseCreate();
    if (t.isWord("DROP"))
        return parseDrop();
    if (t.isWord("ALTER"))
        return parseAlter();
    if (t.isWord("USE")) {
        next();
        return UseStatement{parseName()};
    }
    if (t.isWord("SET"))
        return parseSet();
    if (t.isWord("DECLARE"))
        return parseDeclare();
    if (t.isWord("PRINT")) {
        next();
        return PrintStatement{parseExpression()};
    }
    if (t.isWord("EXEC") || t.isWord("EXECUTE")) {
        next();
        return parseExec(true);
    }
    if (t.isWord("SANDBOX"))
        return parseSandbox();
    if (t.isWord("GRANT") || t.isWord("REVOKE") || t.isWord("DENY")) {
        using Action = ConnectPermissionStatement::Action;
        ConnectPermissionStatement s;
        s.action = t.isWord("GRANT")  ? Action::Grant
                   : t.isWord("DENY") ? Action::Deny
                                      : Action::Revoke;
        next();
        expectWord("CONNECT");
        if (s.action != Action::Revoke || !acceptWord("FROM"))
            expectWord("TO");
        do
            s.principals.push_back(parseName());
        while (acceptSymbol(","));
        return s;
    }
    if (t.isWord("BACKUP"))
        return parseBackup();
    if (t.isWord("RESTORE"))
        return parseRestore();
    if (t.isWord("DBCC"))
        return parseDbcc();
    if (t.isWord("CHECKPOINT")) {
        next();
        CheckpointStatement s;
        if (peek().kind == Token::Kind::Number)
            s.durationSeconds = static_cast<int>(parseInteger());
        return s;
    }
    if (t.isWord("WAITFOR")) {
        next();
        expectWord("DELAY");
        const std::string value = parseString();
        // hh:mm[:ss[.mmm]]
        int parts[3] = {0, 0, 0};
        int ms = 0;
        size_t field = 0;
        std::string digits;
        bool ok = true;
        for (size_t i = 0; i <= value.size() && ok; ++i) {
            const char c = i < value.size() ? value[i] : ':';
            if (c >= '0' && c <= '9') {
                digits.push_back(c);
            } else if ((c == ':' || c == '.') && !digits.empty()) {
                if (field < 3)
                    parts[field++] = std::stoi(digits);
                else
                    ms = std::stoi((digits + "000").substr(0, 3));
                if (c == '.')
                    field = 3;
                digits.clear();
            } else {
                ok = false;
            }
        }
        if (!ok || field < 2)
            throw SqlError(148, 15, 1,
                           "Incorrect time syntax in time string '" + value +
                               "' used with WAITFOR.");
        WaitForStatement s;
        s.milliseconds = ((parts[0] * 60LL + parts[1]) * 60 + parts[2]) * 1000 + ms;
        return s;
    }
    if (t.isWord("IF"))
        return parseIf();
    if (t.isWord("RAISERROR"))
        return parseRaiserror();
    if (t.isWord("THROW"))
        return parseThrow();
    if (t.isWord("BEGIN") && !peek(1).isWord("TRAN") && !peek(1).isWord("TRANSACTION"))
        return parseBlock();
    if (t.isWord("BEGIN")) {
        next();
        if (!acceptWord("TRAN") && !acceptWord("TRANSACTION"))
            failHere();
        if (peek().isName() && !startsStatement(peek()))
            next();
        return TransactionStatement{TransactionStatement::Kind::Begin};
    }
    if (t.isWord("COMMIT") || t.isWord("ROLLBACK")) {
        const bool commit = t.isWord("COMMIT");
        next();
        if (acceptWord("TRAN") || acceptWord("TRANSACTION") || acceptWord("WORK")) {
            if (peek().isName() && !startsStatement(peek()))
                next();
        }
        return TransactionStatement{commit ? TransactionStatement::Kind::Commit
                                           : TransactionStatement::Kind::Rollback};
    }
    if (firstInBatch && (t.kind == Token::Kind::QuotedIdentifier ||
                         (t.kind == Token::Kind::Identifier && !isReservedKeyword(t.text))))
        return parseExec(false);
    failHere();
}

} // namespace sandbox::sql
