#pragma once
// Splits a T-SQL batch into tokens. Comments and white space are dropped; delimited identifiers
// ([a]]b], "a""b") and string literals ('it''s', N'...') are returned with their quoting undone.

#include "engine/api/sql_error.h"

#include <string>
#include <string_view>
#include <vector>

namespace sandbox::sql {

struct Token
{
    enum class Kind
    {
        Identifier,       // bare word (keywords included)
        QuotedIdentifier, // [..] or ".."
        String,           // '..' or N'..'
        Number,           // 12, 1.5, 1e3
        Binary,           // 0x0A0B
        Variable,         // @name
        GlobalVariable,   // @@NAME
        Symbol,           // ( ) , . ; = <> != < > <= >= + - * / % ~ & | ^ !< !>
        End,
    };
    Kind kind = Kind::End;
    std::string text;     // identifier/string content, number/symbol as written, variable with '@'
    bool unicode = false; // N'...'
    size_t begin = 0;     // byte offsets into the batch
    size_t end = 0;
    int line = 1;

    bool
    isWord(std::string_view upperWord) const; // a bare identifier equal to it, case-insensitively
    bool isSymbol(std::string_view symbol) const { return kind == Kind::Symbol && text == symbol; }
    bool isName() const { return kind == Kind::Identifier || kind == Kind::QuotedIdentifier; }
};

// Tokenises the whole batch. On a lexical error returns the errors SQL Server sends for it
// (e.g. 105 followed by 102 for an unclosed quotation mark; 103 for an identifier over 128
// characters) and leaves `tokens` incomplete.
// With quotedIdentifier false (SET QUOTED_IDENTIFIER OFF) "..." is a string literal.
std::vector<SqlError> tokenize(std::string_view batch, std::vector<Token>& tokens,
                               bool quotedIdentifier = true);

// T-SQL reserved keywords (the ones the parser must not take as aliases or names).
bool isReservedKeyword(std::string_view word);

} // namespace sandbox::sql
