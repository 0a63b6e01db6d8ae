#include "engine/sql/lexer.h"

#include "engine/util/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sandbox::sql {

namespace {
constexpr size_t maxIdentifierLength = 128;

bool isIdentStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c >= 0x80;
}

bool isIdentPart(unsigned char c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9') || c == '@' || c == '$';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int lineAt(std::string_view s, size_t pos)
{
    return 1 + static_cast<int>(
                   std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// Reads delimited text from j (just past the opening delimiter) up to the closing `close`,
// where a doubled `close` stands for one. Leaves j past the closing delimiter; false when the
// text runs to the end of the batch.
bool scanDelimited(std::string_view s, size_t& j, char close, std::string& value)
{
    while (j < s.size()) {
        if (s[j] == close) {
            if (j + 1 < s.size() && s[j + 1] == close) {
                value.push_back(close);
                j += 2;
                continue;
            }
            ++j;
            return true;
        }
        value.push_back(s[j++]);
    }
    return false;
}

SqlError tooLong(const std::string& identifier)
{
    return errors::identifierTooLong(text::firstUtf16Units(identifier, maxIdentifierLength));
}
} // namespace

bool Token::isWord(std::string_view upperWord) const
{
    return kind == Kind::Identifier && text::equalsIgnoreCase(text, upperWord);
}

std::vector<SqlError> tokenize(std::string_view s, std::vector<Token>& tokens,
                               bool quotedIdentifier)
{
    size_t i = 0;
    const size_t n = s.size();
    // Positions only move forward, so line numbers are counted as we go: counting from the
    // start for every token made a batch of thousands of statements quadratic.
    size_t countedTo = 0;
    int countedLine = 1;
    const auto lineOf = [&](std::string_view text, size_t pos) {
        if (pos < countedTo)
            return lineAt(text, pos);
        countedLine +=
            static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(countedTo),
                                        text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
        countedTo = pos;
        return countedLine;
    };
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            // Block comments nest in T-SQL.
            int depth = 0;
            size_t j = i;
            while (j < n) {
                if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
                    ++depth;
                    j += 2;
                } else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
                    --depth;
                    j += 2;
                    if (depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            if (depth != 0)
                return {
                    SqlError(113, 15, 1, "Missing end comment mark '*/'.").atLine(lineOf(s, i))};
            i = j;
            continue;
        }
        Token t;
        t.begin = i;
        t.line = lineOf(s, i);
        // String literal, optionally N-prefixed.
        if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
            t.kind = Token::Kind::String;
            t.unicode = c != '\'';
            size_t j = i + (t.unicode ? 2 : 1);
            std::string value;
            if (!scanDelimited(s, j, '\'', value))
                return {errors::unclosedQuote(value).atLine(t.line),
                        errors::syntaxNear(value).atLine(t.line)};
            t.text = std::move(value);
            t.end = j;
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            size_t j = i + 1;
            std::string value;
            if (!scanDelimited(s, j, close, value))
                return {errors::unclosedQuote(value).atLine(t.line),
                        errors::syntaxNear(value).atLine(t.line)};
            if (c == '"' && !quotedIdentifier) {
                // SET QUOTED_IDENTIFIER OFF: "..." is a string literal.
                t.kind = Token::Kind::String;
                t.text = std::move(value);
                t.end = j;
                tokens.push_back(std::move(t));
                i = j;
                continue;
            }
            if (value.empty())
                return {
                    SqlError(
                        1038, 15, 4,
                        "An object or column name is missing or empty. For SELECT INTO statements, "
                        "verify "
                        "each column has a name. For other statements, look for empty alias names. "
                        "Aliases "
                        "defined as \"\" or [] are not allowed. Change the alias to a valid name.")
                        .atLine(t.line)};
            if (text::utf16Length(value) > maxIdentifierLength)
                return {tooLong(value).atLine(t.line)};
            t.kind = Token::Kind::QuotedIdentifier;
            t.text = std::move(value);
            t.end = j;
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            size_t j = i + 2;
            while (j < n && std::isxdigit(static_cast<unsigned char>(s[j])))
                ++j;
            t.kind = Token::Kind::Binary;
            t.text = std::string(s.substr(i + 2, j - i - 2));
            t.end = j;
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        if (isDigit(static_cast<char>(c)) || (c == '.' && i + 1 < n && isDigit(s[i + 1]))) {
            size_t j = i;
            while (j < n && isDigit(s[j]))
                ++j;
            if (j < n && s[j] == '.') {
                ++j;
                while (j < n && isDigit(s[j]))
                    ++j;
            }
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-'))
                    ++k;
                if (k < n && isDigit(s[k])) {
                    j = k;
                    while (j < n && isDigit(s[j]))
                        ++j;
                }
            }
            t.kind = Token::Kind::Number;
            t.text = std::string(s.substr(i, j - i));
            t.end = j;
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        if (c == '@') {
            size_t j = i + 1;
            const bool global = j < n && s[j] == '@';
            if (global)
                ++j;
            while (j < n && isIdentPart(static_cast<unsigned char>(s[j])))
                ++j;
            t.kind = global ? Token::Kind::GlobalVariable : Token::Kind::Variable;
            t.text = std::string(s.substr(i, j - i));
            if (text::utf16Length(t.text) > maxIdentifierLength)
                return {tooLong(t.text).atLine(t.line)};
            t.end = j;
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            size_t j = i + 1;
            while (j < n && isIdentPart(static_cast<unsigned char>(s[j])))
                ++j;
            t.kind = Token::Kind::Identifier;
            t.text = std::string(s.substr(i, j - i));
            if (text::utf16Length(t.text) > maxIdentifierLength)
                return {tooLong(t.text).atLine(t.line)};
            t.end = j;
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        static const std::array<std::string_view, 8> twoChar = {
            "<>", "!=", "<=", ">=", "!<", "!>", "+=", "-="};
        t.kind = Token::Kind::Symbol;
        if (i + 1 < n) {
            const auto pair = s.substr(i, 2);
            if (std::find(twoChar.begin(), twoChar.end(), pair) != twoChar.end()) {
                t.text = std::string(pair);
                t.end = i + 2;
                tokens.push_back(std::move(t));
                i += 2;
                continue;
            }
        }
        static const std::string_view single = "(),.;=<>+-*/%~&|^!:{}";
        if (single.find(static_cast<char>(c)) == std::string_view::npos) {
            // A character T-SQL has no use for (a stray ']' or '`', control characters...).
            return {errors::syntaxNear(std::string(1, static_cast<char>(c))).atLine(t.line)};
        }
        t.text = std::string(1, static_cast<char>(c));
        t.end = i + 1;
        tokens.push_back(std::move(t));
        ++i;
    }
    return {};
}

bool isReservedKeyword(std::string_view word)
{
    static const std::array<std::string_view, 126> keywords = {
        "ADD",        "ALL",           "ALTER",       "AND",      "ANY",       "AS",
        "ASC",        "AUTHORIZATION", "BACKUP",      "BEGIN",    "BETWEEN",   "BREAK",
        "BROWSE",     "BULK",          "BY",          "CASCADE",  "CASE",      "CHECK",
        "CHECKPOINT", "CLOSE",         "CLUSTERED",   "COALESCE", "COLLATE",   "COLUMN",
        "COMMIT",     "COMPUTE",       "CONSTRAINT",  "CONTAINS", "CONTINUE",  "CONVERT",
        "CREATE",     "CROSS",         "CURRENT",     "CURSOR",   "DATABASE",  "DBCC",
        "DEALLOCATE", "DECLARE",       "DEFAULT",     "DELETE",   "DENY",      "DESC",
        "DISTINCT",   "DISTRIBUTED",   "DOUBLE",      "DROP",     "ELSE",      "END",
        "ERRLVL",     "ESCAPE",        "EXCEPT",      "EXEC",     "EXECUTE",   "EXISTS",
        "EXIT",       "EXTERNAL",      "FETCH",       "FILE",     "FOR",       "FOREIGN",
        "FROM",       "FULL",          "FUNCTION",    "GOTO",     "GRANT",     "GROUP",
        "HAVING",     "IDENTITY",      "IF",          "IN",       "INDEX",     "INNER",
        "INSERT",     "INTERSECT",     "INTO",        "IS",       "JOIN",      "KEY",
        "KILL",       "LEFT",          "LIKE",        "MERGE",    "NOCHECK",   "NONCLUSTERED",
        "NOT",        "NULL",          "NULLIF",      "OF",       "OFF",       "ON",
        "OPEN",       "OPTION",        "OR",          "ORDER",    "OUTER",     "OVER",
        "PERCENT",    "PRIMARY",       "PRINT",       "PROC",     "PROCEDURE", "PUBLIC",
        "RAISERROR",  "REFERENCES",    "RESTORE",     "RETURN",   "REVOKE",    "RIGHT",
        "ROLLBACK",   "SELECT",        "SET",         "TABLE",    "THEN",      "TO",
        "TOP",        "TRAN",          "TRANSACTION", "UNION",    "UNIQUE",    "UPDATE",
        "USE",        "VALUES",        "WHEN",        "WHERE",    "WHILE",     "WITH"};
    const std::string upper = text::upperAscii(word);
    return std::find(keywords.begin(), keywords.end(), upper) != keywords.end();
}

} // namespace sandbox::sql
