// Built-in functions: their result types and values, @@VERSION and SERVERPROPERTY.
#include "engine/exec/decimal.h"
#include "engine/exec/evaluator.h"
#include "engine/exec/exact_arithmetic.h"
#include "engine/exec/messages.h"
#include "engine/exec/object_functions.h"

#include "engine/api/server_version.h"
#include "engine/api/sql_error.h"
#include "engine/util/text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

namespace sandbox::exec {

using sql::Expr;

namespace {
Column nvarchar(int length)
{
    return makeColumn(SqlType::NVarChar, length);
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
    return server_version::versionBanner();
}

std::string serverProperty(const EvalEnv& env, const std::string& name, bool& isNull)
{
    isNull = false;
    const std::string n = text::upperAscii(text::trim(name));
    if (n == "SERVERNAME" || n == "MACHINENAME" || n == "COMPUTERNAMEPHYSICALNETBIOS")
        return env.serverName;
    if (n == "PRODUCTVERSION")
        return server_version::productVersion();
    if (n == "PRODUCTLEVEL")
        return "RTM";
    if (n == "PRODUCTMAJORVERSION")
        return std::to_string(server_version::Major);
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
    // Where CREATE DATABASE and RESTORE put files by default, ending in the separator.
    if (n == "INSTANCEDEFAULTDATAPATH" || n == "INSTANCEDEFAULTLOGPATH" ||
        n == "INSTANCEDEFAULTBACKUPPATH") {
        const auto& folder =
            n == "INSTANCEDEFAULTBACKUPPATH" ? env.instance.backupDir() : env.instance.dataDir();
        std::string path = std::filesystem::absolute(folder).lexically_normal().string();
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += static_cast<char>(std::filesystem::path::preferred_separator);
        return path;
    }
    isNull = true; // InstanceName for a default instance, and anything unknown
    return {};
}

Column Evaluator::functionType(const Expr& e)
{
    const std::string& f = e.op;
    std::vector<Column> args;
    for (const auto& a : e.args)
        args.push_back(typeOf(*a));
    const auto needArgs = [&](size_t minCount, size_t maxCount) {
        if (args.size() < minCount || args.size() > maxCount)
            throw messages::argumentCount(text::lowerAscii(f), minCount);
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
        if (t.type == SqlType::Decimal) {
            t.precision = 38;
            if (f == "AVG")
                t.scale = std::max(6, t.scale);
        }
        if (t.type == SqlType::NVarChar || isDateTimeType(t.type) ||
            t.type == SqlType::UniqueIdentifier || t.type == SqlType::VarBinary)
            throw messages::invalidOperandType(typeName(args[0]), text::lowerAscii(f));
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
        f == "CHARINDEX" || f == "DATABASEPROPERTYEX" || f == "SIGN" || f == "ISNUMERIC" ||
        f == "HAS_PERMS_BY_NAME" || f == "OBJECTPROPERTY") {
        needArgs(0, 3);
        if (f == "DATABASEPROPERTYEX")
            return nvarchar(128);
        return makeColumn(SqlType::Int);
    }
    if (f == "SERVERPROPERTY") {
        needArgs(1, 1);
        return makeColumn(SqlType::Variant);
    }
    if (f == "GETDATE" || f == "GETUTCDATE" || f == "CURRENT_TIMESTAMP") {
        needArgs(0, 0);
        return makeColumn(SqlType::DateTime);
    }
    if (f == "SYSDATETIME") {
        needArgs(0, 0);
        return makeColumn(SqlType::DateTime2, 0, 27, 7);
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
    if (f == "REPLICATE" || f == "CONCAT" || f == "REPLACE") {
        // max in, max out; otherwise cut at 8000 bytes.
        needArgs(f == "REPLICATE" ? 2 : 1, f == "REPLACE" ? 3 : 254);
        bool max = false, ansi = true;
        for (size_t i = 0; i < args.size(); ++i) {
            if (f == "REPLICATE" && i > 0)
                break;
            if (args[i].type == SqlType::NVarChar) {
                max = max || args[i].maxLength < 0;
                ansi = ansi && args[i].ansi;
            } else if (args[i].type == SqlType::VarBinary && args[i].maxLength < 0) {
                max = true;
            }
        }
        Column c = nvarchar(max ? -1 : ansi ? 8000 : 4000);
        c.ansi = ansi;
        return c;
    }
    if (f == "SUBSTRING" || f == "LEFT" || f == "RIGHT") {
        // A part of the text is text of its kind, max when it is max (no cut at 4000).
        if (f == "SUBSTRING")
            needArgs(3, 3);
        else
            needArgs(2, 2);
        if (args[0].type != SqlType::NVarChar)
            return nvarchar(4000);
        Column c = args[0];
        c.fixedLength = false;
        return c;
    }
    if (f == "STR" || f == "SPACE") {
        needArgs(1, 3);
        return nvarchar(4000);
    }
    if (f == "QUOTENAME") {
        needArgs(1, 2);
        return nvarchar(258);
    }
    if (f == "ABS" || f == "ROUND" || f == "FLOOR" || f == "CEILING") {
        needArgs(1, 3);
        Column c = args[0];
        // FLOOR and CEILING of a decimal have no fraction left: numeric(p, 0).
        if ((f == "FLOOR" || f == "CEILING") && c.type == SqlType::Decimal)
            c.scale = 0;
        return c;
    }
    throw errors::notBuiltinFunction(text::lowerAscii(f));
}

Datum Evaluator::evalAggregate(const Expr& e, const std::vector<const storage::Row*>* group)
{
    if (!group)
        throw messages::aggregateInWhere();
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
    if (result.type == SqlType::Decimal || isMoneyType(result.type))
        return exactSum(f == "AVG", values, result);
    if (result.type == SqlType::Float || result.type == SqlType::Real) {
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
    if (f == "OBJECT_ID") {
        if (a.empty() || a[0].isNull())
            return nullDatum(result.type);
        const std::optional<std::string> type =
            a.size() > 1 && !a[1].isNull() ? std::optional<std::string>(str(1)) : std::nullopt;
        const auto id = objectId(m_env, str(0), type);
        return id ? intDatum(*id) : nullDatum();
    }
    if (f == "OBJECTPROPERTY") {
        if (a.size() != 2 || anyNull())
            return nullDatum();
        const auto value = objectProperty(m_env, asInt(0), str(1));
        return value ? intDatum(*value) : nullDatum();
    }
    if (f == "OBJECT_NAME") {
        if (a.empty() || a[0].isNull())
            return nullDatum(result.type);
        const auto* db = m_env.instance.find(m_env.session.database);
        if (a.size() > 1)
            db = m_env.instance.findById(static_cast<int>(asInt(1)));
        if (!db)
            return nullDatum(SqlType::NVarChar);
        const auto object = findObjectById(*db, asInt(0));
        if (!object)
            return nullDatum(SqlType::NVarChar);
        return textDatum(object->index ? object->index->name : object->table->name);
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
    if (f == "IS_MEMBER")
        return intDatum(m_env.session.sysadmin ? 1 : 0);
    if (f == "HAS_PERMS_BY_NAME") {
        // HAS_PERMS_BY_NAME(securable, class, permission): sysadmin holds every permission;
        // others hold what public holds: CONNECT SQL and VIEW ANY DATABASE on the server,
        // CONNECT on a database they may enter.
        if (a.size() < 3 || a[2].isNull())
            return nullDatum();
        const std::string permission = text::upperAscii(str(2));
        if (a[0].isNull() && a[1].isNull()) {
            const bool publicHolds =
                permission == "CONNECT SQL" || permission == "VIEW ANY DATABASE";
            return intDatum(m_env.session.sysadmin || publicHolds ? 1 : 0);
        }
        if (!a[1].isNull() && text::upperAscii(str(1)) == "DATABASE") {
            const auto* db = a[0].isNull() ? nullptr : m_env.instance.find(str(0));
            if (!db)
                return nullDatum();
            const bool admitted = db->admits(m_env.session.login, m_env.session.sysadmin);
            return intDatum(m_env.session.sysadmin || (admitted && permission == "CONNECT") ? 1
                                                                                            : 0);
        }
        return intDatum(m_env.session.sysadmin ? 1 : 0);
    }
    if (f == "HAS_DBACCESS") {
        const auto* db = a.empty() ? nullptr : m_env.instance.find(str(0));
        if (!db)
            return nullDatum();
        return intDatum(db->admits(m_env.session.login, m_env.session.sysadmin) ? 1 : 0);
    }
    if (f == "SERVERPROPERTY") {
        bool isNull = false;
        const std::string name = a.empty() ? std::string() : str(0);
        const std::string v = serverProperty(m_env, name, isNull);
        Datum d = nullDatum(SqlType::Variant);
        if (isNull)
            return d;
        // sql_variant of base type int for the numeric properties, nvarchar(128) for the rest.
        const std::string n = text::upperAscii(text::trim(name));
        if (n == "ENGINEEDITION" || n == "PROCESSID" || n == "ISCLUSTERED" ||
            n == "ISINTEGRATEDSECURITYONLY" || n == "ISSINGLEUSER" || n == "ISHADRENABLED")
            d.value = static_cast<int64_t>(std::stoll(v));
        else
            d.value = v;
        return d;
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
            return textDatum(storage::recoveryModelDescription(db->recoveryModel));
        if (p == "USERACCESS")
            return textDatum(storage::userAccessDescription(db->userAccess));
        return nullDatum(SqlType::NVarChar);
    }
    if (f == "GETDATE" || f == "GETUTCDATE" || f == "CURRENT_TIMESTAMP") {
        Datum d;
        d.type = SqlType::DateTime;
        d.value = storage::currentDateTime();
        return d;
    }
    if (f == "SYSDATETIME")
        return convertDatum({storage::currentDateTime(), SqlType::DateTime}, result,
                            Conversion::Implicit);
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
        const auto needle = text::decodeUtf8(text::foldKey(str(0)));
        const auto hay = text::decodeUtf8(text::foldKey(str(1)));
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
                throw messages::argumentCount("substring", 3);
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
            throw messages::invalidLengthParameter(text::upperAscii(f));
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
        const std::string unit = str(0);
        const int64_t times = asInt(1);
        if (times < 0)
            return nullDatum(SqlType::NVarChar);
        // What does not fit the result type is cut afterwards; only the text that can be kept
        // is built.
        const size_t limit = result.maxLength < 0 ? 2147483647u : 4u * 8000u;
        if (result.maxLength < 0 && unit.size() * static_cast<uint64_t>(times) > limit)
            throw SqlError(7119, 16, 1,
                           "Attempting to grow LOB beyond maximum allowed size of 2147483647 "
                           "bytes.");
        std::string out;
        for (int64_t i = 0; i < times && out.size() <= limit; ++i)
            out += unit;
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
        if (const auto* dec = std::get_if<DecimalValue>(&d.value))
            d.value = DecimalValue{dec->unscaled < 0 ? -dec->unscaled : dec->unscaled};
        else if (std::holds_alternative<int64_t>(d.value))
            d.value = std::llabs(std::get<int64_t>(d.value));
        else if (std::holds_alternative<double>(d.value))
            d.value = std::fabs(std::get<double>(d.value));
        return d;
    }
    if ((f == "ROUND" || f == "FLOOR" || f == "CEILING") &&
        (a[0].type == SqlType::Decimal || isMoneyType(a[0].type)))
        return exactRound(f, a[0], a.size() > 1 ? asInt(1) : 0);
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
