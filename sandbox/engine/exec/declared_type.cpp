// Column and CAST types as declared in T-SQL, with SQL Server's errors for bad declarations.
#include "engine/exec/messages.h"
#include "engine/exec/values.h"

#include "engine/api/sql_error.h"

#include <algorithm>

namespace sandbox::exec {

DeclaredType declaredType(const sql::TypeSpec& typeSpec, int columnNumber,
                          const std::string& columnName, bool inCast)
{
    DeclaredType t;
    t.typeName = typeSpec.name;
    Column& c = t.column;
    const std::string& n = typeSpec.name;
    const int defaultLength = inCast ? 30 : 1;
    const auto stringType = [&](int maxAllowed, bool fixed) {
        c.type = SqlType::NVarChar;
        t.fixedLength = fixed;
        c.fixedLength = fixed;
        c.ansi = maxAllowed == 8000;
        c.maxLength = typeSpec.length == 0 ? defaultLength : typeSpec.length;
        if (typeSpec.length == -1 && fixed)
            throw errors::syntaxNear("max");
        if (c.maxLength > maxAllowed) {
            if (maxAllowed == 4000)
                throw messages::parameterSizeTooLarge(c.maxLength, columnName);
            throw messages::columnSizeTooLarge(c.maxLength, columnName);
        }
    };
    if (n == "tinyint")
        c.type = SqlType::TinyInt;
    else if (n == "smallint")
        c.type = SqlType::SmallInt;
    else if (n == "int" || n == "integer")
        c.type = SqlType::Int;
    else if (n == "bigint")
        c.type = SqlType::BigInt;
    else if (n == "bit")
        c.type = SqlType::Bit;
    else if (n == "real")
        c.type = SqlType::Real;
    else if (n == "float")
        c.type =
            (typeSpec.precision > 0 && typeSpec.precision <= 24) ? SqlType::Real : SqlType::Float;
    else if (n == "decimal" || n == "numeric" || n == "dec") {
        c.type = SqlType::Decimal;
        c.precision = typeSpec.precision > 0 ? typeSpec.precision : 18;
        c.scale = typeSpec.scale >= 0 ? typeSpec.scale : 0;
        if (c.precision > 38)
            throw messages::precisionTooLarge(columnNumber, c.precision);
        if (c.scale > c.precision)
            throw messages::scaleTooLarge(columnNumber, c.scale, c.precision);
    } else if (n == "money") {
        c.type = SqlType::Money;
        c.precision = 19;
        c.scale = 4;
    } else if (n == "smallmoney") {
        c.type = SqlType::SmallMoney;
        c.precision = 10;
        c.scale = 4;
    } else if (n == "char")
        stringType(8000, true);
    else if (n == "varchar")
        stringType(8000, false);
    else if (n == "nchar")
        stringType(4000, true);
    else if (n == "nvarchar")
        stringType(4000, false);
    else if (n == "text" || n == "ntext" || n == "xml") {
        c.type = SqlType::NVarChar;
        c.maxLength = -1;
        c.ansi = n == "text";
    } else if (n == "sysname") {
        c.type = SqlType::NVarChar;
        c.maxLength = 128;
        t.notNullByDefault = true;
    } else if (n == "datetime")
        c.type = SqlType::DateTime;
    else if (n == "smalldatetime")
        c.type = SqlType::SmallDateTime;
    else if (n == "date")
        c.type = SqlType::Date;
    else if (n == "time" || n == "datetime2" || n == "datetimeoffset") {
        c.type = n == "time"        ? SqlType::Time
                 : n == "datetime2" ? SqlType::DateTime2
                                    : SqlType::DateTimeOffset;
        c.scale = typeSpec.precision >= 0 ? typeSpec.precision : 7;
        if (c.scale > 7)
            throw SqlError(1002, 15, 1,
                           "Line 1: Specified scale " + std::to_string(c.scale) + " is invalid.");
    } else if (n == "sql_variant")
        c.type = SqlType::Variant;
    else if (n == "uniqueidentifier")
        c.type = SqlType::UniqueIdentifier;
    else if (n == "varbinary" || n == "binary") {
        c.type = SqlType::VarBinary;
        c.maxLength = typeSpec.length == 0 ? defaultLength : typeSpec.length;
        t.fixedLength = n == "binary";
        c.fixedLength = t.fixedLength;
        if (c.maxLength > 8000)
            throw messages::columnSizeTooLarge(c.maxLength, columnName);
    } else if (n == "image") {
        c.type = SqlType::VarBinary;
        c.maxLength = -1;
    } else {
        if (inCast)
            throw messages::typeNotDefined(typeSpec.name);
        throw messages::typeNotFound(columnNumber, typeSpec.name);
    }
    return t;
}

} // namespace sandbox::exec
