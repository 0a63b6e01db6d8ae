#include "engine/exec/evaluator.h"

#include "engine/sql_error.h"
#include "engine/util/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace sandbox::exec {

using sql::Expr;

namespace {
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
    case SqlType::Decimal:
        return 6;
    case SqlType::Real:
        return 7;
    case SqlType::Float:
        return 8;
    case SqlType::DateTime:
        return 9;
    default:
        return 0;
    }
}

Column makeColumn(SqlType type, int maxLength = 0, int precision = 0, int scale = 0)
{
    Column c;
    c.type = type;
    c.maxLength = maxLength;
    c.precision = precision;
    c.scale = scale;
    return c;
}

Column nvarchar(int length)
{
    return makeColumn(SqlType::NVarChar, length);
}

SqlError divideByZero()
{
    return SqlError(8134, 16, 1, "Divide by zero error encountered.");
}

std::string quoteName(const std::string& s, const std::string& quote)
{
    if (text::utf16Length(s) > 128)
        return {};
    char open = '[', close = ']';
    if (quote == "'" || quote == "\"" || quote == "`") {
        open = close = quote[0];
    } else if (quote == "(" || quote == ")") {
        open = '(';
        close = ')';
    } else if (quote == "<" || quote == ">") {
        open = '<';
        close = '>';
    } else if (quote == "{" || quote == "}") {
        open = '{';
        close = '}';
    } else if (!quote.empty() && quote != "[" && quote != "]") {
        return {};
    }
    std::string out(1, open);
    for (char c : s) {
        out.push_back(c);
        if (c == close)
            out.push_back(c);
    }
    out.push_back(close);
    return out;
}
} // namespace

std::string versionString()
{
    return "Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64) \n\tOct  8 2022 05:58:25 "
           "\n\tCopyright (C) 2022 "
           "Microsoft Corporation\n\tDeveloper Edition (64-bit) on Linux (Corvane sandbox) <X64>";
}

std::string serverProperty(const EvalEnv& env, const std::string& name, bool& isNull)
{
    isNull = false;
    const std::string n = text::upperAscii(text::trim(name));
    if (n == "SERVERNAME" || n == "MACHINENAME" || n == "COMPUTERNAMEPHYSICALNETBIOS")
        return env.serverName;
    if (n == "PRODUCTVERSION")
        return "16.0.1000.6";
    if (n == "PRODUCTLEVEL")
        return "RTM";
    if (n == "PRODUCTMAJORVERSION")
        return "16";
    if (n == "EDITION")
        return "Developer Edition (64-bit)";
    if (n == "ENGINEEDITION")
        return "3";
    if (n == "COLLATION")
        return "Chinese_PRC_CI_AS";
    if (n == "ISCLUSTERED" || n == "ISINTEGRATEDSECURITYONLY" || n == "ISSINGLEUSER" ||
        n == "ISHADRENABLED")
        return "0";
    if (n == "PROCESSID")
        return "1";
    isNull = true; // InstanceName for a default instance, and anything unknown
    return {};
}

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
        if (std::holds_alternative<std::monostate>(e.literal))
            return makeColumn(SqlType::Int);
        if (e.literalType == SqlType::NVarChar) {
            const int n = static_cast<int>(text::utf16Length(std::get<std::string>(e.literal)));
            return nvarchar(n > 4000 ? -1 : std::max(1, n));
        }
        if (e.literalType == SqlType::VarBinary) {
            const int n = static_cast<int>(std::get<std::string>(e.literal).size());
            return makeColumn(SqlType::VarBinary, n > 8000 ? -1 : std::max(1, n));
        }
        if (e.literalType == SqlType::Decimal)
            return makeColumn(SqlType::Decimal, 0, std::max(e.literalPrecision, e.literalScale),
                              e.literalScale);
        return makeColumn(e.literalType);
    }
    case Expr::Kind::Column:
        return m_scope.columns[static_cast<size_t>(columnIndex(e))].column;
    case Expr::Kind::Global: {
        const std::string& g = e.op;
        if (g == "SERVERNAME" || g == "SERVICENAME" || g == "LANGUAGE")
            return nvarchar(128);
        if (g == "VERSION")
            return nvarchar(300);
        if (g == "SPID" || g == "MAX_PRECISION")
            return makeColumn(SqlType::SmallInt);
        if (g == "IDENTITY")
            return makeColumn(SqlType::Decimal, 0, 38, 0);
        if (g == "ROWCOUNT" || g == "TRANCOUNT" || g == "ERROR" || g == "TEXTSIZE" ||
            g == "OPTIONS" || g == "LOCK_TIMEOUT" || g == "NESTLEVEL" || g == "PROCID")
            return makeColumn(SqlType::Int);
        throw errors::mustDeclareVariable("@@" + g);
    }
    case Expr::Kind::Variable:
        throw errors::mustDeclareVariable(e.op);
    case Expr::Kind::Unary: {
        const Column inner = typeOf(*e.args[0]);
        if (e.op == "NOT")
            return makeColumn(SqlType::Bit);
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
            if (l.maxLength < 0 || r.maxLength < 0 || l.maxLength + r.maxLength > 4000)
                return nvarchar(l.maxLength < 0 || r.maxLength < 0 ? -1 : 4000);
            return nvarchar(l.maxLength + r.maxLength);
        }
        const Column& a = l.type == SqlType::NVarChar ? r : l;
        const Column& b = r.type == SqlType::NVarChar ? l : r;
        if (a.type == SqlType::NVarChar && b.type == SqlType::NVarChar)
            return nvarchar(4000);
        if (a.type == SqlType::DateTime || b.type == SqlType::DateTime)
            return makeColumn(SqlType::DateTime);
        const Column& wider = rank(a.type) >= rank(b.type) ? a : b;
        if (wider.type == SqlType::Decimal) {
            const int sa = a.type == SqlType::Decimal ? a.scale : 0;
            const int sb = b.type == SqlType::Decimal ? b.scale : 0;
            int scale = std::max(sa, sb);
            if (op == "*")
                scale = std::min(sa + sb, 12);
            else if (op == "/")
                scale = std::max(6, scale);
            return makeColumn(SqlType::Decimal, 0, 38, scale);
        }
        if (wider.type == SqlType::Bit || wider.type == SqlType::TinyInt ||
            wider.type == SqlType::SmallInt)
            return makeColumn(SqlType::Int);
        if (rank(wider.type) == 0)
            throw SqlError(402, 16, 1,
                           "The data types " + typeName(l) + " and " + typeName(r) +
                               " are incompatible in the " + (op == "+" ? "add" : op) +
                               " operator.");
        return makeColumn(wider.type, 0, wider.precision, wider.scale);
    }
    case Expr::Kind::IsNull:
    case Expr::Kind::Like:
    case Expr::Kind::InList:
    case Expr::Kind::Between:
        for (const auto& a : e.args)
            typeOf(*a);
        return makeColumn(SqlType::Bit);
    case Expr::Kind::Cast: {
        typeOf(*e.args[0]);
        return declaredType(e.castType, 1, "", true).column;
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
            else if (result->type == SqlType::NVarChar && t.type == SqlType::NVarChar)
                result->maxLength = (result->maxLength < 0 || t.maxLength < 0)
                                        ? -1
                                        : std::max(result->maxLength, t.maxLength);
            else if (rank(t.type) > rank(result->type))
                result = t;
        }
        return result ? *result : makeColumn(SqlType::Int);
    }
    case Expr::Kind::Function:
        break;
    }
    // Functions
    const std::string& f = e.op;
    std::vector<Column> args;
    for (const auto& a : e.args)
        args.push_back(typeOf(*a));
    const auto needArgs = [&](size_t minCount, size_t maxCount) {
        if (args.size() < minCount || args.size() > maxCount)
            throw SqlError(174, 15, 1,
                           "The " + text::lowerAscii(f) + " function requires " +
                               std::to_string(minCount) + " argument(s).");
    };
    if (f == "DEFAULT")
        throw errors::syntaxNearKeyword("DEFAULT");
    if (f == "COUNT") {
        if (!e.star)
            needArgs(1, 1);
        return makeColumn(SqlType::Int);
    }
    if (f == "COUNT_BIG")
        return makeColumn(SqlType::BigInt);
    if (f == "SUM" || f == "AVG") {
        needArgs(1, 1);
        Column t = args[0];
        if (t.type == SqlType::Bit || t.type == SqlType::TinyInt || t.type == SqlType::SmallInt)
            t = makeColumn(SqlType::Int);
        if (t.type == SqlType::Decimal)
            t.precision = 38;
        if (t.type == SqlType::NVarChar || t.type == SqlType::DateTime ||
            t.type == SqlType::UniqueIdentifier || t.type == SqlType::VarBinary)
            throw SqlError(8117, 16, 1,
                           "Operand data type " + typeName(args[0]) + " is invalid for " +
                               text::lowerAscii(f) + " operator.");
        return t;
    }
    if (f == "MIN" || f == "MAX") {
        needArgs(1, 1);
        return args[0];
    }
    if (f == "DB_NAME" || f == "SCHEMA_NAME" || f == "SUSER_SNAME" || f == "SUSER_NAME" ||
        f == "USER_NAME" || f == "HOST_NAME" || f == "APP_NAME" || f == "ORIGINAL_LOGIN" ||
        f == "OBJECT_NAME" || f == "CURRENT_USER") {
        needArgs(0, 2);
        return nvarchar(128);
    }
    if (f == "DB_ID" || f == "OBJECT_ID" || f == "SCHEMA_ID" || f == "IS_SRVROLEMEMBER" ||
        f == "IS_MEMBER" || f == "HAS_DBACCESS" || f == "LEN" || f == "DATALENGTH" ||
        f == "CHARINDEX" || f == "DATABASEPROPERTYEX" || f == "SIGN" || f == "ISNUMERIC") {
        needArgs(0, 3);
        if (f == "DATABASEPROPERTYEX")
            return nvarchar(128);
        return makeColumn(SqlType::Int);
    }
    if (f == "SERVERPROPERTY") {
        needArgs(1, 1);
        return nvarchar(128);
    }
    if (f == "GETDATE" || f == "SYSDATETIME" || f == "GETUTCDATE" || f == "CURRENT_TIMESTAMP") {
        needArgs(0, 0);
        return makeColumn(SqlType::DateTime);
    }
    if (f == "NEWID") {
        needArgs(0, 0);
        return makeColumn(SqlType::UniqueIdentifier);
    }
    if (f == "ISNULL" || f == "COALESCE" || f == "NULLIF") {
        needArgs(2, f == "COALESCE" ? 64 : 2);
        const auto& first = *e.args[0];
        const bool firstIsNull = first.kind == Expr::Kind::Literal &&
                                 std::holds_alternative<std::monostate>(first.literal);
        return firstIsNull ? args[1] : args[0];
    }
    if (f == "UPPER" || f == "LOWER" || f == "LTRIM" || f == "RTRIM" || f == "TRIM" ||
        f == "REVERSE") {
        needArgs(1, 1);
        return args[0].type == SqlType::NVarChar ? args[0] : nvarchar(4000);
    }
    if (f == "SUBSTRING" || f == "LEFT" || f == "RIGHT" || f == "REPLACE" || f == "REPLICATE" ||
        f == "CONCAT" || f == "STR" || f == "SPACE") {
        needArgs(1, 64);
        return nvarchar(4000);
    }
    if (f == "QUOTENAME") {
        needArgs(1, 2);
        return nvarchar(258);
    }
    if (f == "ABS" || f == "ROUND" || f == "FLOOR" || f == "CEILING") {
        needArgs(1, 3);
        return args[0];
    }
    throw errors::notBuiltinFunction(text::lowerAscii(f));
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
        if (row && static_cast<size_t>(index) < row->size())
            d.value = (*row)[static_cast<size_t>(index)];
        return d;
    }
    case Expr::Kind::Global:
        return evalGlobal(e);
    case Expr::Kind::Variable:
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
                throw SqlError(8117, 16, 1, "Operand data type is invalid for '~' operator.");
            d.value = ~std::get<int64_t>(d.value);
            return d;
        }
        if (std::holds_alternative<int64_t>(d.value))
            d.value = -std::get<int64_t>(d.value);
        else if (std::holds_alternative<double>(d.value))
            d.value = -std::get<double>(d.value);
        else
            throw SqlError(8117, 16, 1,
                           "Operand data type " + typeName(typeOf(*e.args[0])) +
                               " is invalid for minus operator.");
        return d;
    }
    case Expr::Kind::Binary:
        return evalBinary(e, row, group);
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
    case Expr::Kind::Function:
        return evalFunction(e, row, group);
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
    if (g == "LANGUAGE")
        return textDatum("us_english");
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
        return intDatum(2147483647);
    if (g == "LOCK_TIMEOUT")
        return intDatum(-1);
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
    if (a.isNull() || b.isNull())
        return nullDatum(result.type);
    if (result.type == SqlType::NVarChar) {
        if (op != "+")
            throw SqlError(402, 16, 1,
                           "The data types nvarchar and nvarchar are incompatible in the " + op +
                               " operator.");
        return convertDatum(textDatum(toText(a) + toText(b)), result, Conversion::Implicit);
    }
    if (result.type == SqlType::DateTime) {
        const Datum& dt = a.type == SqlType::DateTime ? a : b;
        const Datum& other = a.type == SqlType::DateTime ? b : a;
        const double base = *toDouble(dt);
        const auto delta =
            toDouble(convertDatum(other, makeColumn(SqlType::Float), Conversion::Implicit));
        const double v = op == "-" ? base - *delta : base + *delta;
        Datum f;
        f.type = SqlType::Float;
        f.value = v;
        return convertDatum(f, result, Conversion::Implicit);
    }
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
                throw divideByZero();
            d.value = p / q;
        } else
            throw SqlError(402, 16, 1,
                           "The data types float and float are incompatible in the " + op +
                               " operator.");
        return d;
    }
    if (result.type == SqlType::Decimal) {
        // Unscaled arithmetic in double precision is enough for the sandbox's sums and ratios.
        const double p = *toDouble(a), q = *toDouble(b);
        double v = 0;
        if (op == "+")
            v = p + q;
        else if (op == "-")
            v = p - q;
        else if (op == "*")
            v = p * q;
        else if (op == "/") {
            if (q == 0)
                throw divideByZero();
            v = p / q;
        } else if (op == "%") {
            if (q == 0)
                throw divideByZero();
            v = std::fmod(p, q);
        }
        Datum f;
        f.type = SqlType::Float;
        f.value = v;
        return convertDatum(f, result, Conversion::Implicit);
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
            throw divideByZero();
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

Datum Evaluator::evalAggregate(const Expr& e, const std::vector<const storage::Row*>* group)
{
    if (!group)
        throw SqlError(147, 15, 1,
                       "An aggregate may not appear in the WHERE clause unless it is in a subquery "
                       "contained in a "
                       "HAVING clause or a select list, and the column being aggregated is an "
                       "outer reference.");
    const std::string& f = e.op;
    const Column result = typeOf(e);
    if (f == "COUNT" || f == "COUNT_BIG") {
        if (e.star)
            return intDatum(static_cast<int64_t>(group->size()), result.type);
        int64_t n = 0;
        std::vector<Datum> seen;
        for (const auto* r : *group) {
            const Datum d = eval(*e.args[0], r, nullptr);
            if (d.isNull())
                continue;
            if (e.distinct) {
                bool dup = false;
                for (const auto& s : seen)
                    dup = dup || compare(s, d) == 0;
                if (dup)
                    continue;
                seen.push_back(d);
            }
            ++n;
        }
        return intDatum(n, result.type);
    }
    std::vector<Datum> values;
    for (const auto* r : *group) {
        Datum d = eval(*e.args[0], r, nullptr);
        if (!d.isNull())
            values.push_back(std::move(d));
    }
    if (values.empty())
        return nullDatum(result.type);
    if (f == "MIN" || f == "MAX") {
        Datum best = values[0];
        for (const auto& v : values) {
            const auto c = compare(v, best);
            if (c && ((f == "MIN" && *c < 0) || (f == "MAX" && *c > 0)))
                best = v;
        }
        return best;
    }
    // SUM / AVG
    if (result.type == SqlType::Float || result.type == SqlType::Real ||
        result.type == SqlType::Decimal) {
        double sum = 0;
        for (const auto& v : values)
            sum += toDouble(v).value_or(0);
        if (f == "AVG")
            sum /= static_cast<double>(values.size());
        Datum d;
        d.type = SqlType::Float;
        d.value = sum;
        return convertDatum(d, result, Conversion::Implicit);
    }
    int64_t sum = 0;
    for (const auto& v : values)
        if (__builtin_add_overflow(sum, std::get<int64_t>(v.value), &sum))
            throw errors::arithmeticOverflow(typeName(result));
    if (f == "AVG")
        sum /= static_cast<int64_t>(values.size());
    if (result.type == SqlType::Int && (sum > 2147483647LL || sum < -2147483648LL))
        throw errors::arithmeticOverflow("int");
    return intDatum(sum, result.type);
}

Datum Evaluator::evalFunction(const Expr& e, const storage::Row* row,
                              const std::vector<const storage::Row*>* group)
{
    const std::string& f = e.op;
    if (isAggregate(f))
        return evalAggregate(e, group);
    const Column result = typeOf(e);
    std::vector<Datum> a;
    if (f != "ISNULL" && f != "COALESCE")
        for (const auto& arg : e.args)
            a.push_back(eval(*arg, row, group));
    const auto str = [&](size_t i) { return toText(a[i]); };
    const auto anyNull = [&] {
        for (const auto& d : a)
            if (d.isNull())
                return true;
        return false;
    };
    const auto asInt = [&](size_t i) {
        return std::get<int64_t>(convert(a[i], makeColumn(SqlType::BigInt), Conversion::Implicit));
    };
    if (f == "DB_NAME") {
        if (a.empty())
            return textDatum(m_env.session.database);
        if (a[0].isNull())
            return nullDatum(SqlType::NVarChar);
        const auto* db = m_env.instance.findById(static_cast<int>(asInt(0)));
        return db ? textDatum(db->name) : nullDatum(SqlType::NVarChar);
    }
    if (f == "DB_ID") {
        const std::string name = a.empty() ? m_env.session.database : str(0);
        if (!a.empty() && a[0].isNull())
            return nullDatum();
        const auto* db = m_env.instance.find(name);
        return db ? intDatum(db->databaseId) : nullDatum();
    }
    if (f == "SCHEMA_NAME" || f == "SCHEMA_ID") {
        const auto* db = m_env.instance.find(m_env.session.database);
        if (!db)
            return nullDatum(result.type);
        if (f == "SCHEMA_NAME") {
            const int id = a.empty() ? 1 : static_cast<int>(a[0].isNull() ? -1 : asInt(0));
            const auto* s = db->findSchema(id);
            return s ? textDatum(s->name) : nullDatum(SqlType::NVarChar);
        }
        const auto* s = db->findSchema(a.empty() ? std::string("dbo") : str(0));
        return s ? intDatum(s->schemaId) : nullDatum();
    }
    if (f == "OBJECT_ID" || f == "OBJECT_NAME") {
        if (a.empty() || a[0].isNull())
            return nullDatum(result.type);
        const auto* db = m_env.instance.find(m_env.session.database);
        if (f == "OBJECT_NAME") {
            if (a.size() > 1)
                db = m_env.instance.findById(static_cast<int>(asInt(1)));
            if (!db)
                return nullDatum(SqlType::NVarChar);
            const int64_t id = asInt(0);
            for (const auto& t : db->tables)
                if (t.objectId == id)
                    return textDatum(t.name);
            return nullDatum(SqlType::NVarChar);
        }
        // '[db].[schema].[name]' with the usual delimiters.
        std::vector<std::string> parts;
        const std::string s = str(0);
        std::string cur;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '[') {
                for (++i; i < s.size(); ++i) {
                    if (s[i] == ']') {
                        if (i + 1 < s.size() && s[i + 1] == ']') {
                            cur.push_back(']');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    cur.push_back(s[i]);
                }
            } else if (c == '.') {
                parts.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        parts.push_back(cur);
        std::string schemaName = "dbo";
        if (parts.size() >= 3)
            db = m_env.instance.find(parts[parts.size() - 3]);
        if (parts.size() >= 2 && !parts[parts.size() - 2].empty())
            schemaName = parts[parts.size() - 2];
        if (!db)
            return nullDatum();
        const auto* schema = db->findSchema(schemaName);
        if (!schema)
            return nullDatum();
        const auto* t = db->findTable(schema->schemaId, parts.back());
        return t ? intDatum(t->objectId) : nullDatum();
    }
    if (f == "SUSER_SNAME" || f == "SUSER_NAME" || f == "ORIGINAL_LOGIN")
        return textDatum(m_env.session.login);
    if (f == "USER_NAME" || f == "CURRENT_USER")
        return textDatum(m_env.session.sysadmin ? "dbo" : m_env.session.login);
    if (f == "HOST_NAME")
        return textDatum(m_env.session.host);
    if (f == "APP_NAME")
        return textDatum(m_env.session.app);
    if (f == "IS_SRVROLEMEMBER") {
        if (a.empty() || a[0].isNull())
            return nullDatum();
        const std::string role = text::lowerAscii(str(0));
        static const char* roles[] = {"sysadmin",   "serveradmin",   "dbcreator",
                                      "setupadmin", "securityadmin", "processadmin",
                                      "diskadmin",  "bulkadmin",     "public"};
        bool known = false;
        for (const char* r : roles)
            known = known || role == r;
        if (!known)
            return nullDatum();
        return intDatum(role == "public" || m_env.session.sysadmin ? 1 : 0);
    }
    if (f == "IS_MEMBER" || f == "HAS_DBACCESS")
        return intDatum(m_env.session.sysadmin ? 1 : 0);
    if (f == "SERVERPROPERTY") {
        bool isNull = false;
        const std::string v = serverProperty(m_env, a.empty() ? std::string() : str(0), isNull);
        return isNull ? nullDatum(SqlType::NVarChar) : textDatum(v);
    }
    if (f == "DATABASEPROPERTYEX") {
        const auto* db = m_env.instance.find(str(0));
        if (!db)
            return nullDatum(SqlType::NVarChar);
        const std::string p = text::upperAscii(str(1));
        if (p == "STATUS")
            return textDatum(storage::stateDescription(db->state));
        if (p == "COLLATION")
            return textDatum(db->collation);
        if (p == "RECOVERY")
            return textDatum("SIMPLE");
        if (p == "USERACCESS")
            return textDatum("MULTI_USER");
        return nullDatum(SqlType::NVarChar);
    }
    if (f == "GETDATE" || f == "SYSDATETIME" || f == "GETUTCDATE" || f == "CURRENT_TIMESTAMP") {
        Datum d;
        d.type = SqlType::DateTime;
        d.value = storage::currentDateTime();
        return d;
    }
    if (f == "NEWID") {
        static thread_local std::mt19937_64 random{std::random_device{}()};
        std::string bytes(16, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random());
        bytes[7] = static_cast<char>((bytes[7] & 0x0F) | 0x40);
        Datum d;
        d.type = SqlType::UniqueIdentifier;
        d.value = bytes;
        return d;
    }
    if (f == "ISNULL" || f == "COALESCE") {
        for (const auto& arg : e.args) {
            Datum d = eval(*arg, row, group);
            if (!d.isNull())
                return convertDatum(d, result, Conversion::Implicit);
        }
        return nullDatum(result.type);
    }
    if (f == "NULLIF") {
        const auto c = compare(a[0], a[1]);
        if (c && *c == 0)
            return nullDatum(result.type);
        return a[0];
    }
    if (anyNull())
        return nullDatum(result.type);
    if (f == "LEN") {
        std::string s = str(0);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return intDatum(static_cast<int64_t>(text::utf16Length(s)));
    }
    if (f == "DATALENGTH") {
        if (a[0].type == SqlType::NVarChar)
            return intDatum(static_cast<int64_t>(text::decodeUtf8(str(0)).size() * 2));
        if (a[0].type == SqlType::VarBinary || a[0].type == SqlType::UniqueIdentifier)
            return intDatum(static_cast<int64_t>(std::get<std::string>(a[0].value).size()));
        return intDatum(8);
    }
    if (f == "CHARINDEX") {
        const auto needle = text::decodeUtf8(text::lowerAscii(str(0)));
        const auto hay = text::decodeUtf8(text::lowerAscii(str(1)));
        size_t start = a.size() > 2 ? static_cast<size_t>(std::max<int64_t>(1, asInt(2)) - 1) : 0;
        const auto pos = hay.find(needle, start);
        return intDatum(pos == std::u32string::npos ? 0 : static_cast<int64_t>(pos + 1));
    }
    if (f == "ISNUMERIC") {
        const bool ok = toDouble(a[0]).has_value() ||
                        (a[0].type == SqlType::NVarChar && !text::trim(str(0)).empty() &&
                         std::strtod(text::trim(str(0)).c_str(), nullptr) != 0.0) ||
                        text::trim(str(0)) == "0";
        return intDatum(ok ? 1 : 0);
    }
    if (f == "SIGN") {
        const double x = toDouble(a[0]).value_or(0);
        return intDatum(x > 0 ? 1 : (x < 0 ? -1 : 0));
    }
    if (f == "UPPER" || f == "LOWER") {
        return convertDatum(
            textDatum(f == "UPPER" ? text::upperAscii(str(0)) : text::lowerAscii(str(0))), result,
            Conversion::Implicit);
    }
    if (f == "LTRIM" || f == "RTRIM" || f == "TRIM") {
        std::string s = str(0);
        if (f != "RTRIM")
            while (!s.empty() && s.front() == ' ')
                s.erase(0, 1);
        if (f != "LTRIM")
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
        return convertDatum(textDatum(s), result, Conversion::Implicit);
    }
    if (f == "REVERSE") {
        auto u = text::decodeUtf8(str(0));
        std::reverse(u.begin(), u.end());
        return textDatum(text::encodeUtf8(u));
    }
    if (f == "SUBSTRING" || f == "LEFT" || f == "RIGHT") {
        const auto u = text::decodeUtf8(str(0));
        int64_t start = 0, count = 0;
        if (f == "SUBSTRING") {
            if (a.size() != 3)
                throw SqlError(174, 15, 1, "The substring function requires 3 argument(s).");
            start = asInt(1) - 1;
            count = asInt(2);
            if (start < 0) {
                count += start;
                start = 0;
            }
        } else {
            count = asInt(1);
            start = f == "LEFT" ? 0 : static_cast<int64_t>(u.size()) - count;
            if (start < 0)
                start = 0;
        }
        if (count < 0)
            throw SqlError(537, 16, 3,
                           "Invalid length parameter passed to the " + text::upperAscii(f) +
                               " function.");
        if (static_cast<size_t>(start) >= u.size())
            return textDatum("");
        return textDatum(
            text::encodeUtf8(u.substr(static_cast<size_t>(start), static_cast<size_t>(count))));
    }
    if (f == "REPLACE") {
        const std::string s = str(0), from = str(1), to = str(2);
        if (from.empty())
            return textDatum(s);
        std::string out;
        const std::string ls = text::lowerAscii(s), lf = text::lowerAscii(from);
        size_t i = 0;
        while (i < s.size()) {
            if (ls.compare(i, lf.size(), lf) == 0) {
                out += to;
                i += lf.size();
            } else {
                out.push_back(s[i++]);
            }
        }
        return textDatum(out);
    }
    if (f == "REPLICATE") {
        std::string out;
        for (int64_t i = 0; i < asInt(1) && out.size() < 1000000; ++i)
            out += str(0);
        return textDatum(out);
    }
    if (f == "SPACE")
        return textDatum(
            std::string(static_cast<size_t>(std::clamp<int64_t>(asInt(0), 0, 8000)), ' '));
    if (f == "CONCAT") {
        std::string out;
        for (size_t i = 0; i < a.size(); ++i)
            out += str(i);
        return textDatum(out);
    }
    if (f == "STR")
        return textDatum(toText(a[0]));
    if (f == "QUOTENAME") {
        const std::string q = quoteName(str(0), a.size() > 1 ? str(1) : std::string("["));
        return q.empty() ? nullDatum(SqlType::NVarChar) : textDatum(q);
    }
    if (f == "ABS") {
        Datum d = a[0];
        if (std::holds_alternative<int64_t>(d.value))
            d.value = std::llabs(std::get<int64_t>(d.value));
        else if (std::holds_alternative<double>(d.value))
            d.value = std::fabs(std::get<double>(d.value));
        return d;
    }
    if (f == "ROUND" || f == "FLOOR" || f == "CEILING") {
        const double x = toDouble(a[0]).value_or(0);
        double v = x;
        if (f == "FLOOR")
            v = std::floor(x);
        else if (f == "CEILING")
            v = std::ceil(x);
        else {
            const double p = std::pow(10.0, a.size() > 1 ? static_cast<double>(asInt(1)) : 0.0);
            v = std::round(x * p) / p;
        }
        Datum d;
        d.type = SqlType::Float;
        d.value = v;
        return convertDatum(d, result, Conversion::Implicit);
    }
    throw errors::notBuiltinFunction(text::lowerAscii(f));
}

} // namespace sandbox::exec
