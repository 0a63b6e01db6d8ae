#pragma once
// The recursive-descent parser shared by parser*.cpp. Throws SqlError at the first syntax error.

#include "engine/sql/ast.h"
#include "engine/sql/lexer.h"

#include <string_view>
#include <vector>

namespace sandbox::sql {

class Parser
{
public:
    Parser(std::string_view batch, std::vector<Token> tokens)
        : m_batch(batch), m_tokens(std::move(tokens))
    {
    }

    std::vector<Statement> parseAll();

    // Token access
    const Token& peek(size_t ahead = 0) const;
    const Token& next();
    bool atEnd() const { return peek().kind == Token::Kind::End; }
    bool acceptWord(std::string_view word);
    bool acceptSymbol(std::string_view symbol);
    void expectWord(std::string_view word);
    void expectSymbol(std::string_view symbol);
    [[noreturn]] void fail(const Token& token) const; // 102/156 near the token
    [[noreturn]] void failHere() const { fail(peek()); }
    // After an opening "(": skips everything up to and including its matching ")".
    void skipToClosingParenthesis();

    // Pieces
    std::string parseName();         // one identifier (bare non-reserved, or delimited)
    std::string parseNameOrString(); // identifier or string literal
    ObjectName parseObjectName();
    TypeSpec parseType();
    int64_t parseInteger();    // optionally signed integer literal
    std::string parseString(); // string literal
    bool startsStatement(const Token& token) const;

    // Expressions (parser_expr.cpp)
    ExprPtr parseExpression();
    ExprPtr parseOr();
    ExprPtr parseAnd();
    ExprPtr parseNot();
    ExprPtr parsePredicate();
    ExprPtr parseAdditive();
    ExprPtr parseMultiplicative();
    ExprPtr parseUnary();
    ExprPtr parsePrimary();
    ExprPtr finish(Expr&& e, size_t beginToken);

    // Statements
    StatementNode parseStatement(bool firstInBatch);
    SelectStatement parseSelect(); // parser_select.cpp
    TableRef parseTableRef();
    StatementNode parseInsert(); // parser_dml.cpp
    StatementNode parseUpdate();
    StatementNode parseDelete();
    StatementNode parseCreate(); // parser_ddl.cpp
    StatementNode parseCreateTable();
    StatementNode parseCreateDatabase();
    StatementNode parseDrop();
    StatementNode parseAlter();
    StatementNode parseAlterTable();                      // parser_alter_table.cpp
    TableConstraint parseKeyConstraint(std::string name); // after CONSTRAINT name, if any
    StatementNode parseSet();                             // parser_session.cpp
    StatementNode parseExec(bool explicitExec);
    StatementNode parseSandbox();
    StatementNode parseDeclare(); // parser_variables.cpp
    StatementNode parseSetVariable();

    // Variables are checked as the batch is read, as SQL Server compiles a batch: a use before
    // the DECLARE is 137, a second DECLARE 134. Off unless enabled (parameter declarations).
    void checkVariables(const std::vector<std::string>& predeclared);
    void requireDeclared(const Token& variable) const;
    const std::vector<VariableDeclaration>& declaredVariables() const { return m_declared; }
    StatementNode parseIf(); // parser_control_flow.cpp
    StatementNode parseBlock();
    StatementNode parseRaiserror();
    StatementNode parseThrow();
    // One statement of a block or branch, with its text and line.
    Statement parseOneStatement();
    StatementNode parseBackup(); // parser_maintenance.cpp
    StatementNode parseRestore();
    StatementNode parseDbcc();
    std::vector<FileSpec> parseFileSpecs();
    std::vector<std::string> parseDisks();

    size_t position() const { return m_pos; }
    // Guards recursion: deeper nesting than SQL Server allows gets 191 instead of a stack overflow.
    struct DepthGuard
    {
        explicit DepthGuard(Parser& p);
        ~DepthGuard() { --m_parser.m_depth; }
        Parser& m_parser;
    };
    std::string_view sourceBetween(size_t firstToken, size_t lastTokenExclusive) const;

private:
    std::string_view m_batch;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
    Token m_end;
    bool m_checkVariables = false;
    std::vector<std::string> m_variableNames;
    std::vector<VariableDeclaration> m_declared;
};

} // namespace sandbox::sql
