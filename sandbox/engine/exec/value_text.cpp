// Type names, the text and floating-point forms of values, and what the value kinds share.
#include "engine/exec/datetime2.h"
#include "engine/exec/decimal.h"
#include "engine/exec/values.h"

#include <cmath>
#include <cstdio>

namespace sandbox::exec {

bool isIntegerType(SqlType t)
{
    return t == SqlType::TinyInt || t == SqlType::SmallInt || t == SqlType::Int ||
           t == SqlType::BigInt || t == SqlType::Bit;
}

bool isMoneyType(SqlType t)
{
    return t == SqlType::Money || t == SqlType::SmallMoney;
}

bool isNumericType(SqlType t)
{
    return isIntegerType(t) || isMoneyType(t) || t == SqlType::Decimal || t == SqlType::Real ||
           t == SqlType::Float;
}

bool isNewDateTimeType(SqlType t)
{
    return t == SqlType::Date || t == SqlType::Time || t == SqlType::DateTime2 ||
           t == SqlType::DateTimeOffset;
}

bool isDateTimeType(SqlType t)
{
    return isNewDateTimeType(t) || t == SqlType::DateTime || t == SqlType::SmallDateTime;
}

Int128 decimalUnscaled(const Value& v)
{
    if (const auto* d = std::get_if<DecimalValue>(&v))
        return d->unscaled;
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    return 0;
}

Datum variantBase(const Datum& d)
{
    Datum out = d;
    if (d.type != SqlType::Variant)
        return out;
    if (std::holds_alternative<int64_t>(d.value))
        out.type = SqlType::Int;
    else if (std::holds_alternative<double>(d.value))
        out.type = SqlType::Float;
    else if (std::holds_alternative<DateTimeValue>(d.value))
        out.type = SqlType::DateTime;
    else if (std::holds_alternative<DateTime2Value>(d.value))
        out.type = SqlType::DateTime2;
    else if (std::holds_alternative<DecimalValue>(d.value))
        out.type = SqlType::Decimal;
    else
        out.type = SqlType::NVarChar;
    return out;
}

void nullableWhereNull(std::vector<Column>& columns, const std::vector<std::vector<Value>>& rows)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].nullable)
            continue;
        for (const auto& row : rows) {
            if (i >= row.size() || std::holds_alternative<std::monostate>(row[i])) {
                columns[i].nullable = true;
                break;
            }
        }
    }
}

std::string typeName(const Column& c)
{
    switch (c.type) {
    case SqlType::TinyInt:
        return "tinyint";
    case SqlType::SmallInt:
        return "smallint";
    case SqlType::Int:
        return "int";
    case SqlType::BigInt:
        return "bigint";
    case SqlType::Bit:
        return "bit";
    case SqlType::Real:
        return "real";
    case SqlType::Float:
        return "float";
    case SqlType::Decimal:
        return "numeric";
    case SqlType::NVarChar:
        if (c.fixedLength)
            return c.ansi ? "char" : "nchar";
        return c.ansi ? "varchar" : "nvarchar";
    case SqlType::DateTime:
        return "datetime";
    case SqlType::UniqueIdentifier:
        return "uniqueidentifier";
    case SqlType::VarBinary:
        return c.fixedLength ? "binary" : "varbinary";
    case SqlType::Money:
        return "money";
    case SqlType::SmallMoney:
        return "smallmoney";
    case SqlType::SmallDateTime:
        return "smalldatetime";
    case SqlType::Date:
        return "date";
    case SqlType::Time:
        return "time";
    case SqlType::DateTime2:
        return "datetime2";
    case SqlType::DateTimeOffset:
        return "datetimeoffset";
    case SqlType::Variant:
        return "sql_variant";
    }
    return "int";
}

std::optional<double> toDouble(const Datum& d0)
{
    if (d0.isNull())
        return std::nullopt;
    Datum base;
    const Datum& d = baseOf(d0, base);
    if (isIntegerType(d.type))
        return static_cast<double>(std::get<int64_t>(d.value));
    if (isMoneyType(d.type))
        return static_cast<double>(std::get<int64_t>(d.value)) / 10000.0;
    if (d.type == SqlType::Decimal)
        return static_cast<double>(static_cast<long double>(decimalUnscaled(d.value)) /
                                   std::pow(10.0L, d.scale));
    if (d.type == SqlType::Real || d.type == SqlType::Float)
        return std::get<double>(d.value);
    if (d.type == SqlType::DateTime || d.type == SqlType::SmallDateTime) {
        const auto v = std::get<DateTimeValue>(d.value);
        return v.days + v.ticks / (300.0 * 86400.0);
    }
    return std::nullopt;
}

std::string toText(const Datum& d0)
{
    if (d0.isNull())
        return {};
    Datum base;
    const Datum& d = baseOf(d0, base);
    switch (d.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit:
        return std::to_string(std::get<int64_t>(d.value));
    case SqlType::Decimal:
        return decimal::format(decimalUnscaled(d.value), d.scale);
    case SqlType::Money:
    case SqlType::SmallMoney: {
        // CAST(money AS varchar): two decimals, rounded.
        const auto r = decimal::rescale(std::get<int64_t>(d.value), 4, 2);
        return decimal::format(r.value_or(0), 2);
    }
    case SqlType::Real:
    case SqlType::Float: {
        const double x = std::get<double>(d.value);
        char buf[64];
        if (std::fabs(x) < 1e15 && x == std::trunc(x))
            std::snprintf(buf, sizeof buf, "%.0f", x);
        else
            std::snprintf(buf, sizeof buf, "%.15g", x);
        return buf;
    }
    case SqlType::NVarChar:
    case SqlType::VarBinary:
    case SqlType::Variant:
        if (const auto* s = std::get_if<std::string>(&d.value))
            return *s;
        return {};
    case SqlType::DateTime:
        return formatDateTime(std::get<DateTimeValue>(d.value));
    case SqlType::SmallDateTime:
        return formatDateTime(std::get<DateTimeValue>(d.value)).substr(0, 19);
    case SqlType::Date:
    case SqlType::Time:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset:
        return formatDateTime2(toDateTime2(d.value), d.type, d.type == SqlType::Date ? 0 : d.scale);
    case SqlType::UniqueIdentifier:
        return formatGuid(std::get<std::string>(d.value));
    }
    return {};
}

} // namespace sandbox::exec
