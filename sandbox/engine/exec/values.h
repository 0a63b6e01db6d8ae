#pragma once
// Typed values while a statement runs, and the conversions between T-SQL types.

#include "engine/api/engine_api.h"
#include "engine/sql/ast.h"

#include <optional>
#include <string>
#include <vector>

namespace sandbox::exec {

// A value with the type it has in the expression (Value alone does not say whether an int64 is
// an int, a bit or money's ten-thousandths).
struct Datum
{
    Value value;
    SqlType type = SqlType::Int;
    int scale = 0;       // Decimal; Time, DateTime2, DateTimeOffset: fractional digits
    bool unicode = true; // strings: nvarchar (N'...') or varchar, for error texts
    bool isNull() const { return std::holds_alternative<std::monostate>(value); }
};

Column makeColumn(SqlType type, int maxLength = 0, int precision = 0, int scale = 0);
Datum nullDatum(SqlType type = SqlType::Int);
Datum intDatum(int64_t v, SqlType type = SqlType::Int);
Datum textDatum(std::string v);

bool isIntegerType(SqlType t);
bool isNumericType(SqlType t); // integers, decimal, money, real, float
bool isMoneyType(SqlType t);
// date, time, datetime2, datetimeoffset (DateTime2Value) and datetime, smalldatetime.
bool isNewDateTimeType(SqlType t);
bool isDateTimeType(SqlType t);

// A decimal's unscaled digits, whether held as DecimalValue or as int64.
Int128 decimalUnscaled(const Value& v);
// sql_variant: the value as a datum of its base type.
Datum variantBase(const Datum& d);
// d itself, or for a sql_variant its base put in `storage` (no copy of other values).
inline const Datum& baseOf(const Datum& d, Datum& storage)
{
    if (d.type != SqlType::Variant)
        return d;
    storage = variantBase(d);
    return storage;
}

// A column that holds a NULL in any of rows is reported nullable, whatever it was declared: its
// values then go out as the nullable wire types.
void nullableWhereNull(std::vector<Column>& columns, const std::vector<std::vector<Value>>& rows);

// The T-SQL name of a column type as SQL Server prints it in messages: "int", "nvarchar",
// "numeric"...
std::string typeName(const Column& column);

// How a conversion treats strings that are too long: explicit CAST cuts them, storing into a
// column fails with 8152.
enum class Conversion
{
    Explicit,
    Implicit,
    Store
};

// Converts to `target` (type, length, precision/scale). Throws SqlError 245, 8114, 8115, 220, 241,
// 8169, 8152, 257 as SQL Server does.
Value convert(const Datum& d, const Column& target, Conversion mode);
Datum convertDatum(const Datum& d, const Column& target, Conversion mode);

// Comparison under the instance collation (case-insensitive, trailing spaces ignored). Mixed
// types are converted as SQL Server's precedence says (a string compared with an int becomes an
// int). nullopt when either side is NULL.
std::optional<int> compare(const Datum& a, const Datum& b);

// Text form (CAST(x AS nvarchar)).
std::string toText(const Datum& d);
std::optional<double> toDouble(const Datum& d);

// DATETIME helpers.
std::optional<DateTimeValue> parseDateTime(const std::string& text);
// The session's SET DATEFORMAT (mdy, dmy, ymd, ...) for the strings the running statement
// converts: set for a statement's duration on its thread, mdy when none is.
class DateOrderScope
{
public:
    explicit DateOrderScope(const std::string& order);
    ~DateOrderScope();
    DateOrderScope(const DateOrderScope&) = delete;
    DateOrderScope& operator=(const DateOrderScope&) = delete;

private:
    std::string m_previous;
};
// Whether that DATEFORMAT puts the day before the month (dmy, dym, ydm).
bool dateOrderDayFirst();
std::string formatDateTime(DateTimeValue v);
std::optional<std::string> parseGuid(const std::string& text); // 16 bytes, wire order
std::string formatGuid(const std::string& bytes);

// A column type from a declaration; throws 2715/131/2717/2750 for bad declarations.
// `columnNumber` (1-based) and `columnName` are for the messages.
struct DeclaredType
{
    Column column;
    std::string typeName; // lower case as declared
    bool fixedLength = false;
    bool notNullByDefault = false; // sysname
};
DeclaredType declaredType(const sql::TypeSpec& typeSpec, int columnNumber,
                          const std::string& columnName, bool inCast);

} // namespace sandbox::exec
