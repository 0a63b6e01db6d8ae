// Expressions: OR < AND < NOT < predicates < + - < * / % < unary < primary.
#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

#include <charconv>
#include <cmath>

namespace sandbox::sql {

namespace {
Expr binary(std::string op, ExprPtr left, ExprPtr right)
{
    Expr e;
    e.kind = Expr::Kind::Binary;
    e.op = std::move(op);
    e.args = {std::move(left), std::move(right)};
    return e;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

Expr numberLiteral(const std::string& text)
{
    Expr e;
    e.kind = Expr::Kind::Literal;
    const bool hasExponent = text.find_first_of("eE") != std::string::npos;
    const auto dot = text.find('.');
    if (hasExponent) {
        e.literalType = SqlType::Float;
        e.literal = std::strtod(text.c_str(), nullptr);
        return e;
    }
    std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
    const std::string fracPart = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    while (!intPart.empty() && intPart[0] == '0')
        intPart.erase(0, 1);
    const std::string digits = intPart + fracPart;
    if (digits.size() > 38 || intPart.size() > 38)
        throw SqlError(1007, 15, 1,
                       "The number '" + text +
                           "' is out of the range for numeric representation (maximum "
                           "precision 38).");
    Int128 unscaled = 0;
    for (char c : digits)
        unscaled = unscaled * 10 + (c - '0');
    if (dot == std::string::npos && unscaled <= 2147483647) {
        e.literal = static_cast<int64_t>(unscaled);
        e.literalType = SqlType::Int;
        return e;
    }
    // Beyond int, and any constant with a decimal point, is numeric of exactly its digits.
    e.literalType = SqlType::Decimal;
    e.literal = DecimalValue{unscaled};
    e.literalScale = static_cast<int>(fracPart.size());
    e.literalPrecision = std::max<int>(
        1, static_cast<int>(std::max(intPart.size() + fracPart.size(), fracPart.size())));
    return e;
}
} // namespace

ExprPtr Parser::finish(Expr&& e, size_t beginToken)
{
    e.sourceText = std::string(sourceBetween(beginToken, m_pos));
    return std::make_shared<const Expr>(std::move(e));
}

ExprPtr Parser::parseExpression()
{
    return parseOr();
}

Parser::DepthGuard::DepthGuard(Parser& p) : m_parser(p)
{
    if (++m_parser.m_depth > 600) {
        --m_parser.m_depth;
        throw SqlError(191, 15, 1,
                       "Some part of your SQL statement is nested too deeply. Rewrite the query or "
                       "break it up into "
                       "smaller queries.");
    }
}

ExprPtr Parser::parseOr()
{
    DepthGuard guard(*this);
    const size_t begin = m_pos;
    ExprPtr left = parseAnd();
    while (acceptWord("OR"))
        left = finish(binary("OR", left, parseAnd()), begin);
    return left;
}

ExprPtr Parser::parseAnd()
{
    const size_t begin = m_pos;
    ExprPtr left = parseNot();
    while (acceptWord("AND"))
        left = finish(binary("AND", left, parseNot()), begin);
    return left;
}

ExprPtr Parser::parseNot()
{
    DepthGuard guard(*this);
    const size_t begin = m_pos;
    if (acceptWord("NOT")) {
        Expr e;
        e.kind = Expr::Kind::Unary;
        e.op = "NOT";
        e.args = {parseNot()};
        return finish(std::move(e), begin);
    }
    return parsePredicate();
}

ExprPtr Parser::parsePredicate()
{
    const size_t begin = m_pos;
    if (peek().isWord("EXISTS")) {
        next();
        expectSymbol("(");
        Expr e;
        e.kind = Expr::Kind::Exists;
        e.subquery = std::make_shared<SelectStatement>(parseSelect());
        expectSymbol(")");
        return finish(std::move(e), begin);
    }
    ExprPtr left = parseAdditive();
    const Token& t = peek();
    static const char* comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    for (const char* op : comparisons) {
        if (t.isSymbol(op)) {
            next();
            std::string normalised = op;
            if (normalised == "!=")
                normalised = "<>";
            else if (normalised == "!<")
                normalised = ">=";
            else if (normalised == "!>")
                normalised = "<=";
            return finish(binary(normalised, left, parseAdditive()), begin);
        }
    }
    if (acceptWord("IS")) {
        Expr e;
        e.kind = Expr::Kind::IsNull;
        e.negated = acceptWord("NOT");
        expectWord("NULL");
        e.args = {left};
        return finish(std::move(e), begin);
    }
    bool negated = false;
    if (peek().isWord("NOT") &&
        (peek(1).isWord("LIKE") || peek(1).isWord("IN") || peek(1).isWord("BETWEEN"))) {
        next();
        negated = true;
    }
    if (acceptWord("LIKE")) {
        Expr e;
        e.kind = Expr::Kind::Like;
        e.negated = negated;
        e.args = {left, parseAdditive()};
        if (acceptWord("ESCAPE"))
            e.args.push_back(parseAdditive());
        return finish(std::move(e), begin);
    }
    if (acceptWord("IN")) {
        Expr e;
        e.kind = Expr::Kind::InList;
        e.negated = negated;
        e.args = {left};
        expectSymbol("(");
        if (peek().isWord("SELECT"))
            failHere();
        do {
            e.args.push_back(parseExpression());
        } while (acceptSymbol(","));
        expectSymbol(")");
        return finish(std::move(e), begin);
    }
    if (acceptWord("BETWEEN")) {
        Expr e;
        e.kind = Expr::Kind::Between;
        e.negated = negated;
        ExprPtr low = parseAdditive();
        expectWord("AND");
        ExprPtr high = parseAdditive();
        e.args = {left, low, high};
        return finish(std::move(e), begin);
    }
    if (negated)
        failHere();
    return left;
}

ExprPtr Parser::parseAdditive()
{
    const size_t begin = m_pos;
    ExprPtr left = parseMultiplicative();
    for (;;) {
        const Token& t = peek();
        if (t.isSymbol("+") || t.isSymbol("-") || t.isSymbol("&") || t.isSymbol("|") ||
            t.isSymbol("^")) {
            const std::string op = next().text;
            left = finish(binary(op, left, parseMultiplicative()), begin);
        } else {
            return left;
        }
    }
}

ExprPtr Parser::parseMultiplicative()
{
    const size_t begin = m_pos;
    ExprPtr left = parseUnary();
    for (;;) {
        const Token& t = peek();
        if (t.isSymbol("*") || t.isSymbol("/") || t.isSymbol("%")) {
            const std::string op = next().text;
            left = finish(binary(op, left, parseUnary()), begin);
        } else {
            return left;
        }
    }
}

ExprPtr Parser::parseUnary()
{
    DepthGuard guard(*this);
    const size_t begin = m_pos;
    const Token& t = peek();
    if (t.isSymbol("-") || t.isSymbol("+") || t.isSymbol("~")) {
        const std::string op = next().text;
        ExprPtr operand = parseUnary();
        // Fold "-5" into a literal: a constant stays a constant (-2147483648 is numeric, as
        // its digits are beyond int).
        if (op == "-" && operand->kind == Expr::Kind::Literal &&
            std::holds_alternative<int64_t>(operand->literal) &&
            operand->literalType != SqlType::VarBinary) {
            Expr e = *operand;
            e.literal = -std::get<int64_t>(operand->literal);
            return finish(std::move(e), begin);
        }
        if (op == "-" && operand->kind == Expr::Kind::Literal &&
            std::holds_alternative<DecimalValue>(operand->literal)) {
            Expr e = *operand;
            e.literal = DecimalValue{-std::get<DecimalValue>(operand->literal).unscaled};
            return finish(std::move(e), begin);
        }
        if (op == "-" && operand->kind == Expr::Kind::Literal &&
            std::holds_alternative<double>(operand->literal)) {
            Expr e = *operand;
            e.literal = -std::get<double>(operand->literal);
            return finish(std::move(e), begin);
        }
        Expr e;
        e.kind = Expr::Kind::Unary;
        e.op = op;
        e.args = {operand};
        return finish(std::move(e), begin);
    }
    return parsePrimary();
}

ExprPtr Parser::parsePrimary()
{
    const size_t begin = m_pos;
    const Token& t = peek();
    Expr e;
    switch (t.kind) {
    case Token::Kind::Number:
        e = numberLiteral(next().text);
        return finish(std::move(e), begin);
    case Token::Kind::String: {
        e.kind = Expr::Kind::Literal;
        e.literalType = SqlType::NVarChar;
        e.literalUnicode = t.unicode;
        e.literal = next().text;
        return finish(std::move(e), begin);
    }
    case Token::Kind::Binary: {
        std::string hex = next().text;
        if (hex.size() % 2)
            hex.insert(hex.begin(), '0');
        std::string bytes;
        for (size_t i = 0; i < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1])));
        e.kind = Expr::Kind::Literal;
        e.literalType = SqlType::VarBinary;
        e.literal = bytes;
        return finish(std::move(e), begin);
    }
    case Token::Kind::GlobalVariable:
        e.kind = Expr::Kind::Global;
        e.op = text::upperAscii(next().text.substr(2));
        return finish(std::move(e), begin);
    case Token::Kind::Variable:
        requireDeclared(t);
        e.kind = Expr::Kind::Variable;
        e.op = next().text;
        return finish(std::move(e), begin);
    case Token::Kind::Symbol:
        if (t.isSymbol("(")) {
            next();
            if (peek().isWord("SELECT"))
                failHere();
            ExprPtr inner = parseExpression();
            expectSymbol(")");
            return inner;
        }
        failHere();
    case Token::Kind::End:
        failHere();
    case Token::Kind::Identifier:
    case Token::Kind::QuotedIdentifier:
        break;
    }
    if (t.isWord("NULL")) {
        next();
        e.kind = Expr::Kind::Literal;
        e.literal = std::monostate{};
        return finish(std::move(e), begin);
    }
    if (t.isWord("CASE")) {
        next();
        e.kind = Expr::Kind::Case;
        if (!peek().isWord("WHEN")) {
            e.caseHasOperand = true;
            e.args.push_back(parseExpression());
        }
        if (!peek().isWord("WHEN"))
            failHere();
        while (acceptWord("WHEN")) {
            e.args.push_back(parseExpression());
            expectWord("THEN");
            e.args.push_back(parseExpression());
        }
        if (acceptWord("ELSE")) {
            e.caseHasElse = true;
            e.args.push_back(parseExpression());
        }
        expectWord("END");
        return finish(std::move(e), begin);
    }
    if (t.isWord("CAST") && peek(1).isSymbol("(")) {
        next();
        next();
        e.kind = Expr::Kind::Cast;
        e.args = {parseExpression()};
        expectWord("AS");
        e.castType = parseType();
        expectSymbol(")");
        return finish(std::move(e), begin);
    }
    if (t.isWord("CONVERT") && peek(1).isSymbol("(")) {
        next();
        next();
        e.kind = Expr::Kind::Cast;
        e.castType = parseType();
        expectSymbol(",");
        e.args = {parseExpression()};
        if (acceptSymbol(","))
            e.args.push_back(parseExpression());
        expectSymbol(")");
        return finish(std::move(e), begin);
    }
    if (t.kind == Token::Kind::Identifier && peek(1).isSymbol("(")) {
        e.kind = Expr::Kind::Function;
        e.op = text::upperAscii(next().text);
        next();
        if (acceptSymbol("*")) {
            e.star = true;
        } else if (!peek().isSymbol(")")) {
            e.distinct = acceptWord("DISTINCT");
            do {
                e.args.push_back(parseExpression());
            } while (acceptSymbol(","));
        }
        expectSymbol(")");
        return finish(std::move(e), begin);
    }
    e.kind = Expr::Kind::Column;
    e.names.push_back(parseName());
    while (peek().isSymbol(".") && !peek(1).isSymbol("*")) {
        next();
        e.names.push_back(parseName());
    }
    if (e.names.size() > 4)
        failHere();
    return finish(std::move(e), begin);
}

} // namespace sandbox::sql
