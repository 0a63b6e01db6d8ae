#include "engine/exec/evaluator.h"
#include "engine/exec/decimal.h"
#include "engine/exec/exact_arithmetic.h"
#include "engine/exec/messages.h"

#include "engine/api/sql_error.h"
#include "engine/exec/parameters.h"
#include "engine/util/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace sandbox::exec {

using sql::Expr;

namespace {
// Data type precedence, lowest first (only the types arithmetic and CASE mix).
int rank(SqlType t)
{
    switch (t) {
    case SqlType::Bit:
        return 1;
    case SqlType::TinyInt:
        return 2;
    case SqlType::SmallInt:
        return 3;
    case SqlType::Int:
        return 4;
    case SqlType::BigInt:
        return 5;
    case SqlType::SmallMoney:
        return 6;
    case SqlType::Money:
        return 7;
    case SqlType::Decimal:
        return 8;
    case SqlType::Real:
        return 9;
    case SqlType::Float:
        return 10;
    case SqlType::Time:
        return 11;
    case SqlType::Date:
        return 12;
    case SqlType::SmallDateTime:
        return 13;
    case SqlType::DateTime:
        return 14;
    case SqlType::DateTime2:
        return 15;
    case SqlType::DateTimeOffset:
        return 16;
    default:
        return 0;
    }
}

Column nvarchar(int length)
{
    return makeColumn(SqlType::NVarChar, length);
}
} // namespace

bool Evaluator::isAggregate(const std::string& f)
{
    return f == "COUNT" || f == "COUNT_BIG" || f == "SUM" || f == "MIN" || f == "MAX" || f == "AVG";
}

bool Evaluator::containsAggregate(const Expr& e)
{
    if (e.kind == Expr::Kind::Function && isAggregate(e.op))
        return true;
    for (const auto& a : e.args)
        if (a && containsAggregate(*a))
            return true;
    return false;
}

int Evaluator::columnIndex(const Expr& e)
{
    if (auto it = m_columnIndexes.find(&e); it != m_columnIndexes.end())
        return it->second;
    const std::string& column = e.names.back();
    std::string qualifier;
    if (e.names.size() >= 2)
        qualifier = e.names[e.names.size() - 2];
    int found = -1;
    bool qualifierSeen = false;
    for (size_t i = 0; i < m_scope.columns.size(); ++i) {
        const auto& c = m_scope.columns[i];
        if (!qualifier.empty()) {
            if (!text::equalsIgnoreCase(c.qualifier, qualifier))
                continue;
            qualifierSeen = true;
        }
        if (!text::equalsIgnoreCase(c.column.name, column))
            continue;
        if (found >= 0)
            throw errors::ambiguousColumn(column);
        found = static_cast<int>(i);
    }
    if (found < 0) {
        if (!qualifier.empty() && !qualifierSeen) {
            std::string joined;
            for (size_t i = 0; i < e.names.size(); ++i)
                joined += (i ? "." : "") + e.names[i];
            throw errors::unboundIdentifier(joined);
        }
        throw errors::invalidColumn(column);
    }
    m_columnIndexes[&e] = found;
    return found;
}

Column Evaluator::typeOf(const Expr& e)
{
    if (auto it = m_types.find(&e); it != m_types.end())
        return it->second;
    Column c = computeType(e);
    m_types[&e] = c;
    return c;
}

Column Evaluator::computeType(const Expr& e)
{
    switch (e.kind) {
    case Expr::Kind::Literal: {
        // A constant other than NULL is not nullable, as SQL Server reports it.
        if (std::holds_alternative<std::monostate>(e.literal))
            return makeColumn(SqlType::Int);
        Column c = makeColumn(e.literalType);
        if (e.literalType == SqlType::NVarChar) {
            const int n = static_cast<int>(text::utf16Length(std::get<std::string>(e.literal)));
            const int limit = e.literalUnicode ? 4000 : 8000;
            c = nvarchar(n > limit ? -1 : std::max(1, n));
            c.ansi = !e.literalUnicode;
        } else if (e.literalType == SqlType::VarBinary) {
            const int n = static_cast<int>(std::get<std::string>(e.literal).size());
            c = makeColumn(SqlType::VarBinary, n > 8000 ? -1 : std::max(1, n));
        } else if (e.literalType == SqlType::Decimal) {
            c = makeColumn(SqlType::Decimal, 0, std::max(e.literalPrecision, e.literalScale),
                           e.literalScale);
        }
        c.nullable = false;
        return c;
    }
    case Expr::Kind::Column:
        return m_scope.columns[static_cast<size_t>(columnIndex(e))].column;
    case Expr::Kind::Global: {
        const std::string& g = e.op;
        if (g == "SERVERNAME" || g == "SERVICENAME" || g == "LANGUAGE")
            return nvarchar(128);
        if (g == "VERSION")
            return nvarchar(300);
        if (g == "SPID" || g == "MAX_PRECISION" || g == "LANGID")
            return makeColumn(SqlType::SmallInt);
        if (g == "DATEFIRST")
            return makeColumn(SqlType::TinyInt);
        if (g == "IDENTITY")
            return makeColumn(SqlType::Decimal, 0, 38, 0);
        if (g == "ROWCOUNT" || g == "TRANCOUNT" || g == "ERROR" || g == "TEXTSIZE" ||
            g == "OPTIONS" || g == "LOCK_TIMEOUT" || g == "NESTLEVEL" || g == "PROCID")
            return makeColumn(SqlType::Int);
        throw errors::mustDeclareVariable("@@" + g);
    }
    case Expr::Kind::Variable:
        if (const Binding* b = m_env.parameters ? m_env.parameters->find(e.op) : nullptr) {
            Column c = b->type;
            c.nullable = true;
            return c;
        }
        throw errors::mustDeclareVariable(e.op);
    case Expr::Kind::Unary: {
        Column inner = typeOf(*e.args[0]);
        if (e.op == "NOT")
            return makeColumn(SqlType::Bit);
        inner.nullable = true;
        return inner;
    }
    case Expr::Kind::Binary: {
        const std::string& op = e.op;
        const Column l = typeOf(*e.args[0]);
        const Column r = typeOf(*e.args[1]);
        if (op == "AND" || op == "OR" || op == "=" || op == "<>" || op == "<" || op == ">" ||
            op == "<=" || op == ">=")
            return makeColumn(SqlType::Bit);
        if (op == "+" && l.type == SqlType::NVarChar && r.type == SqlType::NVarChar) {
            // Concatenation: the sum of the lengths, at most 8000 bytes unless one is max.
            const bool ansi = l.ansi && r.ansi;
            const int limit = ansi ? 8000 : 4000;
            Column c = nvarchar(l.maxLength + r.maxLength);
            if (l.maxLength < 0 || r.maxLength < 0 || l.maxLength + r.maxLength > limit)
                c = nvarchar(l.maxLength < 0 || r.maxLength < 0 ? -1 : limit);
            c.ansi = ansi;
            return c;
        }
        const bool leftText = l.type == SqlType::NVarChar;
        const Column& a = leftText ? r : l;
        const Column& b = r.type == SqlType::NVarChar ? l : r;
        const Expr& aExpr = leftText ? *e.args[1] : *e.args[0];
        const Expr& bExpr = r.type == SqlType::NVarChar ? *e.args[0] : *e.args[1];
        if (a.type == SqlType::NVarChar && b.type == SqlType::NVarChar)
            return nvarchar(4000);
        if (isNewDateTimeType(a.type) || isNewDateTimeType(b.type)) {
            // date, time, datetime2 and datetimeoffset take no arithmetic (DATEADD does it).
            const Column& dt = isNewDateTimeType(a.type) ? a : b;
            const Column& other = isNewDateTimeType(a.type) ? b : a;
            throw messages::operandTypeClash(typeName(dt), typeName(other));
        }
        if (a.type == SqlType::DateTime || b.type == SqlType::DateTime)
            return makeColumn(SqlType::DateTime);
        if (a.type == SqlType::SmallDateTime || b.type == SqlType::SmallDateTime)
            return makeColumn(SqlType::SmallDateTime);
        const Column& wider = rank(a.type) >= rank(b.type) ? a : b;
        if (wider.type == SqlType::Decimal) {
            const decimal::Type t =
                decimal::resultType(decimalTypeOf(a, aExpr), decimalTypeOf(b, bExpr), op[0]);
            return makeColumn(SqlType::Decimal, 0, t.precision, t.scale);
        }
        if (isMoneyType(wider.type))
            return makeColumn(wider.type, 0, wider.type == SqlType::Money ? 19 : 10, 4);
        if (wider.type == SqlType::Bit || wider.type == SqlType::TinyInt ||
            wider.type == SqlType::SmallInt)
            return makeColumn(SqlType::Int);
        if (rank(wider.type) == 0)
            throw messages::incompatibleTypes(typeName(l), typeName(r), op == "+" ? "add" : op);
        return makeColumn(wider.type, 0, wider.precision, wider.scale);
    }
    case Expr::Kind::IsNull:
    case Expr::Kind::Exists:
    case Expr::Kind::Like:
    case Expr::Kind::InList:
    case Expr::Kind::Between:
        for (const auto& a : e.args)
            typeOf(*a);
        return makeColumn(SqlType::Bit);
    case Expr::Kind::Cast: {
        typeOf(*e.args[0]);
        Column c = declaredType(e.castType, 1, "", true).column;
        c.nullable = true;
        return c;
    }
    case Expr::Kind::Case: {
        std::optional<Column> result;
        const size_t first = e.caseHasOperand ? 1 : 0;
        for (size_t i = 0; i < e.args.size(); ++i) {
            const Column t = typeOf(*e.args[i]);
            const bool isResult =
                (e.caseHasElse && i + 1 == e.args.size()) || ((i - first) % 2 == 1 && i >= first);
            if (i < first || !isResult)
                continue;
            const auto& arg = *e.args[i];
            const bool nullLiteral = arg.kind == Expr::Kind::Literal &&
                                     std::holds_alternative<std::monostate>(arg.literal);
            if (nullLiteral)
                continue;
            if (!result)
                result = t;
            else if (result->type == SqlType::NVarChar && t.type == SqlType::NVarChar) {
                result->maxLength = (result->maxLength < 0 || t.maxLength < 0)
                                        ? -1
                                        : std::max(result->maxLength, t.maxLength);
                // nvarchar over nchar over varchar over char.
                result->fixedLength =
                    result->fixedLength && t.fixedLength && result->ansi == t.ansi;
                result->ansi = result->ansi && t.ansi;
            } else if (rank(t.type) > rank(result->type))
                result = t;
        }
        Column c = result ? *result : makeColumn(SqlType::Int);
        c.nullable = true;
        return c;
    }
    case Expr::Kind::Function:
        break;
    }
    Column c = functionType(e);
    // Expressions may be NULL (an overflow is NULL under ANSI_WARNINGS OFF); a few functions
    // never are.
    const std::string& f = e.op;
    if (f == "ISNULL")
        c.nullable = typeOf(*e.args[1]).nullable && typeOf(*e.args[0]).nullable;
    else
        c.nullable = !(f == "GETDATE" || f == "SYSDATETIME" || f == "GETUTCDATE" ||
                       f == "CURRENT_TIMESTAMP" || f == "NEWID" || f == "SYSDATETIMEOFFSET" ||
                       f == "SYSUTCDATETIME");
    return c;
}

Datum Evaluator::boolean(std::optional<bool> v) const
{
    if (!v)
        return nullDatum(SqlType::Bit);
    return intDatum(*v ? 1 : 0, SqlType::Bit);
}

std::optional<bool> Evaluator::truth(const Expr& e, const storage::Row* row,
                                     const std::vector<const storage::Row*>* group)
{
    const Datum d = eval(e, row, group);
    if (d.isNull())
        return std::nullopt;
    const auto x = toDouble(d);
    return x && *x != 0;
}

Datum Evaluator::eval(const Expr& e, const storage::Row* row,
                      const std::vector<const storage::Row*>* group)
{
    switch (e.kind) {
    case Expr::Kind::Literal: {
        Datum d;
        d.value = e.literal;
        d.type = std::holds_alternative<std::monostate>(e.literal) ? SqlType::Int : e.literalType;
        d.scale = e.literalScale;
        d.unicode = e.literalUnicode;
        return d;
    }
    case Expr::Kind::Column: {
        const int index = columnIndex(e);
        const Column& c = m_scope.columns[static_cast<size_t>(index)].column;
        Datum d;
        d.type = c.type;
        d.scale = c.scale;
        d.unicode = !c.ansi;
        if (row && static_cast<size_t>(index) < row->size())
            d.value = (*row)[static_cast<size_t>(index)];
        return d;
    }
    case Expr::Kind::Global:
        return evalGlobal(e);
    case Expr::Kind::Variable:
        if (const Binding* b = m_env.parameters ? m_env.parameters->find(e.op) : nullptr)
            return b->value;
        throw errors::mustDeclareVariable(e.op);
    case Expr::Kind::Unary: {
        if (e.op == "NOT") {
            const auto v = truth(*e.args[0], row, group);
            return boolean(v ? std::optional<bool>(!*v) : std::nullopt);
        }
        Datum d = eval(*e.args[0], row, group);
        if (d.isNull() || e.op == "+")
            return d;
        if (e.op == "~") {
            if (!std::holds_alternative<int64_t>(d.value))
                throw messages::invalidOperandType("", "'~'");
            d.value = ~std::get<int64_t>(d.value);
            return d;
        }
        if (std::holds_alternative<int64_t>(d.value))
            d.value = -std::get<int64_t>(d.value);
        else if (const auto* dec = std::get_if<DecimalValue>(&d.value))
            d.value = DecimalValue{-dec->unscaled};
        else if (std::holds_alternative<double>(d.value))
            d.value = -std::get<double>(d.value);
        else
            throw messages::invalidOperandType(typeName(typeOf(*e.args[0])), "minus");
        return d;
    }
    case Expr::Kind::Binary:
        return evalBinary(e, row, group);
    case Expr::Kind::Exists: {
        // An uncorrelated subquery: the statement's runtime runs it.
        const bool any = m_env.exists && m_env.exists(*e.subquery);
        return boolean(e.negated ? !any : any);
    }
    case Expr::Kind::IsNull: {
        const bool isNull = eval(*e.args[0], row, group).isNull();
        return boolean(e.negated ? !isNull : isNull);
    }
    case Expr::Kind::Like: {
        const Datum v = eval(*e.args[0], row, group);
        const Datum p = eval(*e.args[1], row, group);
        if (v.isNull() || p.isNull())
            return boolean(std::nullopt);
        const bool m = text::like(toText(v), toText(p));
        return boolean(e.negated ? !m : m);
    }
    case Expr::Kind::InList: {
        const Datum v = eval(*e.args[0], row, group);
        bool sawNull = v.isNull();
        bool found = false;
        for (size_t i = 1; i < e.args.size() && !found && !v.isNull(); ++i) {
            const auto c = compare(v, eval(*e.args[i], row, group));
            if (!c)
                sawNull = true;
            else if (*c == 0)
                found = true;
        }
        if (found)
            return boolean(!e.negated);
        if (sawNull)
            return boolean(std::nullopt);
        return boolean(e.negated);
    }
    case Expr::Kind::Between: {
        const Datum v = eval(*e.args[0], row, group);
        const auto lo = compare(v, eval(*e.args[1], row, group));
        const auto hi = compare(v, eval(*e.args[2], row, group));
        if (!lo || !hi)
            return boolean(std::nullopt);
        const bool in = *lo >= 0 && *hi <= 0;
        return boolean(e.negated ? !in : in);
    }
    case Expr::Kind::Cast: {
        const Datum v = eval(*e.args[0], row, group);
        const Column target = typeOf(e);
        // CONVERT(varchar, datetime, style): only the ISO styles are worth having.
        if (e.args.size() > 1 && v.type == SqlType::DateTime && target.type == SqlType::NVarChar &&
            !v.isNull()) {
            const Datum style = eval(*e.args[1], row, group);
            std::string s = formatDateTime(std::get<DateTimeValue>(v.value));
            const int64_t st =
                std::holds_alternative<int64_t>(style.value) ? std::get<int64_t>(style.value) : 121;
            if (st == 112)
                s = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
            else if (st == 23 || st == 111)
                s = st == 23 ? s.substr(0, 10)
                             : s.substr(0, 4) + "/" + s.substr(5, 2) + "/" + s.substr(8, 2);
            else if (st == 120 || st == 20)
                s = s.substr(0, 19);
            else if (st == 108 || st == 8)
                s = s.substr(11, 8);
            return convertDatum(textDatum(s), target, Conversion::Explicit);
        }
        return convertDatum(v, target, Conversion::Explicit);
    }
    case Expr::Kind::Case: {
        const Column target = typeOf(e);
        size_t i = 0;
        Datum operand;
        if (e.caseHasOperand)
            operand = eval(*e.args[i++], row, group);
        const size_t pairsEnd = e.caseHasElse ? e.args.size() - 1 : e.args.size();
        for (; i < pairsEnd; i += 2) {
            bool hit = false;
            if (e.caseHasOperand) {
                const auto c = compare(operand, eval(*e.args[i], row, group));
                hit = c && *c == 0;
            } else {
                hit = truth(*e.args[i], row, group).value_or(false);
            }
            if (hit)
                return convertDatum(eval(*e.args[i + 1], row, group), target, Conversion::Implicit);
        }
        if (e.caseHasElse)
            return convertDatum(eval(*e.args.back(), row, group), target, Conversion::Implicit);
        return nullDatum(target.type);
    }
    case Expr::Kind::Function: {
        Datum d = evalFunction(e, row, group);
        // A function's text is cut where its type ends (REPLICATE(N'x', 5000) is 4000).
        const Column& t = typeOf(e);
        if (t.type == SqlType::NVarChar && t.maxLength > 0 && d.type == SqlType::NVarChar) {
            if (auto* s = std::get_if<std::string>(&d.value);
                s && s->size() > static_cast<size_t>(t.maxLength) &&
                text::utf16Length(*s) > static_cast<size_t>(t.maxLength))
                *s = text::firstUtf16Units(*s, static_cast<size_t>(t.maxLength));
        }
        return d;
    }
    }
    return {};
}

Datum Evaluator::evalGlobal(const Expr& e)
{
    const std::string& g = e.op;
    const Column t = typeOf(e);
    if (g == "SERVERNAME")
        return textDatum(m_env.serverName);
    if (g == "SERVICENAME")
        return textDatum("MSSQLSERVER");
    const SessionOptions defaults;
    const SessionOptions& options = m_env.options ? *m_env.options : defaults;
    if (g == "LANGUAGE")
        return textDatum(options.language);
    if (g == "LANGID") {
        const LanguageInfo* l = findLanguage(options.language);
        return intDatum(l ? l->langId : 0, SqlType::SmallInt);
    }
    if (g == "DATEFIRST")
        return intDatum(options.dateFirst, SqlType::TinyInt);
    if (g == "OPTIONS")
        return intDatum(options.atAtOptions());
    if (g == "VERSION")
        return textDatum(versionString());
    if (g == "SPID")
        return intDatum(m_env.session.spid, SqlType::SmallInt);
    if (g == "MAX_PRECISION")
        return intDatum(38, SqlType::SmallInt);
    if (g == "IDENTITY") {
        if (!m_env.lastIdentity)
            return nullDatum(SqlType::Decimal);
        Datum d = intDatum(*m_env.lastIdentity, SqlType::Decimal);
        return d;
    }
    if (g == "ROWCOUNT")
        return intDatum(static_cast<int64_t>(m_env.lastRowCount));
    if (g == "TEXTSIZE")
        return intDatum(options.textSize < 0 ? 2147483647 : options.textSize);
    if (g == "LOCK_TIMEOUT")
        return intDatum(options.lockTimeoutMs);
    return intDatum(0, t.type);
}

Datum Evaluator::evalBinary(const Expr& e, const storage::Row* row,
                            const std::vector<const storage::Row*>* group)
{
    const std::string& op = e.op;
    if (op == "AND") {
        const auto l = truth(*e.args[0], row, group);
        if (l && !*l)
            return boolean(false);
        const auto r = truth(*e.args[1], row, group);
        if (r && !*r)
            return boolean(false);
        if (l && r)
            return boolean(true);
        return boolean(std::nullopt);
    }
    if (op == "OR") {
        const auto l = truth(*e.args[0], row, group);
        if (l && *l)
            return boolean(true);
        const auto r = truth(*e.args[1], row, group);
        if (r && *r)
            return boolean(true);
        if (l && r)
            return boolean(false);
        return boolean(std::nullopt);
    }
    const Datum a = eval(*e.args[0], row, group);
    const Datum b = eval(*e.args[1], row, group);
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
        // SET ANSI_NULLS OFF: = and <> against a NULL literal or variable take NULL as a value.
        const auto nullOperand = [](const Expr& x) {
            return x.kind == Expr::Kind::Variable ||
                   (x.kind == Expr::Kind::Literal &&
                    std::holds_alternative<std::monostate>(x.literal));
        };
        if ((op == "=" || op == "<>") && m_env.options && !m_env.options->ansiNulls &&
            (a.isNull() || b.isNull()) && (nullOperand(*e.args[0]) || nullOperand(*e.args[1]))) {
            const bool equal = a.isNull() && b.isNull();
            return boolean(op == "=" ? equal : !equal);
        }
        const auto c = compare(a, b);
        if (!c)
            return boolean(std::nullopt);
        if (op == "=")
            return boolean(*c == 0);
        if (op == "<>")
            return boolean(*c != 0);
        if (op == "<")
            return boolean(*c < 0);
        if (op == ">")
            return boolean(*c > 0);
        if (op == "<=")
            return boolean(*c <= 0);
        return boolean(*c >= 0);
    }
    const Column result = typeOf(e);
    // SET CONCAT_NULL_YIELDS_NULL OFF: a NULL joined to a string is the empty string.
    if (result.type == SqlType::NVarChar && op == "+" && a.isNull() != b.isNull() &&
        m_env.options && !m_env.options->concatNullYieldsNull)
        return convertDatum(a.isNull() ? b : a, result, Conversion::Implicit);
    if (a.isNull() || b.isNull())
        return nullDatum(result.type);
    if (result.type == SqlType::NVarChar) {
        if (op != "+")
            throw messages::incompatibleTypes("nvarchar", "nvarchar", op);
        return convertDatum(textDatum(toText(a) + toText(b)), result, Conversion::Implicit);
    }
    if (result.type == SqlType::DateTime || result.type == SqlType::SmallDateTime) {
        const Datum& dt = isDateTimeType(a.type) ? a : b;
        const Datum& other = isDateTimeType(a.type) ? b : a;
        const double base = *toDouble(dt);
        const auto delta =
            toDouble(convertDatum(other, makeColumn(SqlType::Float), Conversion::Implicit));
        const double v = op == "-" ? base - *delta : base + *delta;
        Datum f;
        f.type = SqlType::Float;
        f.value = v;
        return convertDatum(f, result, Conversion::Implicit);
    }
    if (result.type == SqlType::Decimal || isMoneyType(result.type))
        return exactArithmetic(op, a, b, result);
    const Datum x = convertDatum(a, result, Conversion::Implicit);
    const Datum y = convertDatum(b, result, Conversion::Implicit);
    if (result.type == SqlType::Float || result.type == SqlType::Real) {
        const double p = std::get<double>(x.value), q = std::get<double>(y.value);
        Datum d;
        d.type = result.type;
        if (op == "+")
            d.value = p + q;
        else if (op == "-")
            d.value = p - q;
        else if (op == "*")
            d.value = p * q;
        else if (op == "/") {
            if (q == 0)
                throw messages::divideByZero();
            d.value = p / q;
        } else
            throw messages::incompatibleTypes("float", "float", op);
        return d;
    }
    const int64_t p = std::get<int64_t>(x.value), q = std::get<int64_t>(y.value);
    int64_t v = 0;
    bool overflow = false;
    if (op == "+")
        overflow = __builtin_add_overflow(p, q, &v);
    else if (op == "-")
        overflow = __builtin_sub_overflow(p, q, &v);
    else if (op == "*")
        overflow = __builtin_mul_overflow(p, q, &v);
    else if (op == "/" || op == "%") {
        if (q == 0)
            throw messages::divideByZero();
        v = op == "/" ? p / q : p % q;
    } else if (op == "&")
        v = p & q;
    else if (op == "|")
        v = p | q;
    else if (op == "^")
        v = p ^ q;
    if (overflow || (result.type == SqlType::Int && (v > 2147483647LL || v < -2147483648LL)))
        throw errors::arithmeticOverflow(typeName(result));
    return intDatum(v, result.type);
}

} // namespace sandbox::exec
