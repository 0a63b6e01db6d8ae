// DECLARE @v type [= value], SET @v = value, and the batch's variable names as it is read.
#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

#include <memory>

namespace sandbox::sql {

namespace {
bool contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const auto& n : names) {
        if (text::equalsIgnoreCase(n, name))
            return true;
    }
    return false;
}
} // namespace

void Parser::checkVariables(const std::vector<std::string>& predeclared)
{
    m_checkVariables = true;
    m_variableNames = predeclared;
}

void Parser::requireDeclared(const Token& variable) const
{
    if (m_checkVariables && !contains(m_variableNames, variable.text))
        throw errors::mustDeclareVariable(variable.text).atLine(variable.line);
}

StatementNode Parser::parseDeclare()
{
    expectWord("DECLARE");
    DeclareStatement s;
    do {
        const Token& name = peek();
        if (name.kind != Token::Kind::Variable)
            failHere();
        next();
        VariableDeclaration d;
        d.name = name.text;
        acceptWord("AS");
        // Table variables and cursors are not kept.
        if (peek().isWord("TABLE") || peek().isWord("CURSOR"))
            failHere();
        d.type = parseType();
        if (acceptSymbol("="))
            d.initialValue = parseExpression();
        if (m_checkVariables && contains(m_variableNames, d.name))
            throw errors::variableDeclaredTwice(d.name).atLine(name.line);
        m_variableNames.push_back(d.name);
        m_declared.push_back(d);
        s.variables.push_back(std::move(d));
    } while (acceptSymbol(","));
    return s;
}

StatementNode Parser::parseSetVariable()
{
    // SET has been read; the variable is next.
    const Token& variable = next();
    requireDeclared(variable);
    SetVariableStatement s;
    s.name = variable.text;
    // The operator as one character: assigning short literals to the string trips a false
    // -Wrestrict of GCC 12 at -O3.
    char op = 0;
    if (acceptSymbol("=")) {
        op = '=';
    } else if (acceptSymbol("+=")) {
        op = '+';
    } else if (acceptSymbol("-=")) {
        op = '-';
    } else if ((peek().isSymbol("*") || peek().isSymbol("/") || peek().isSymbol("%")) &&
               peek(1).isSymbol("=")) {
        op = next().text.front();
        next();
    } else {
        failHere();
    }
    s.op = std::string(1, op);
    s.value = parseExpression();
    if (s.op != "=") {
        // SET @v += x is SET @v = @v + x.
        Expr target;
        target.kind = Expr::Kind::Variable;
        target.op = s.name;
        target.sourceText = s.name;
        Expr binary;
        binary.kind = Expr::Kind::Binary;
        binary.op = s.op;
        binary.args = {std::make_shared<const Expr>(std::move(target)), s.value};
        binary.sourceText = s.name + " " + s.op + " " + s.value->sourceText;
        s.value = std::make_shared<const Expr>(std::move(binary));
    }
    return s;
}

} // namespace sandbox::sql
