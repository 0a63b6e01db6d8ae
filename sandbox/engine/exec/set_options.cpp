// SET <option> ON | OFF | value: the session's options (runtime/session_options.h).
#include "engine/exec/messages.h"
#include "engine/exec/select.h"
#include "engine/exec/statements.h"
#include "engine/util/text.h"

#include <algorithm>

namespace sandbox::exec {

namespace {

bool* flagOf(SessionOptions& o, const std::string& option)
{
    struct Entry
    {
        const char* name;
        bool SessionOptions::*flag;
    };
    static const Entry entries[] = {
        {"DISABLE_DEF_CNST_CHK", &SessionOptions::disableDefCnstChk},
        {"IMPLICIT_TRANSACTIONS", &SessionOptions::implicitTransactions},
        {"CURSOR_CLOSE_ON_COMMIT", &SessionOptions::cursorCloseOnCommit},
        {"ANSI_WARNINGS", &SessionOptions::ansiWarnings},
        {"ANSI_PADDING", &SessionOptions::ansiPadding},
        {"ANSI_NULLS", &SessionOptions::ansiNulls},
        {"ARITHABORT", &SessionOptions::arithAbort},
        {"ARITHIGNORE", &SessionOptions::arithIgnore},
        {"QUOTED_IDENTIFIER", &SessionOptions::quotedIdentifier},
        {"NOCOUNT", &SessionOptions::nocount},
        {"ANSI_NULL_DFLT_ON", &SessionOptions::ansiNullDfltOn},
        {"ANSI_NULL_DFLT_OFF", &SessionOptions::ansiNullDfltOff},
        {"CONCAT_NULL_YIELDS_NULL", &SessionOptions::concatNullYieldsNull},
        {"NUMERIC_ROUNDABORT", &SessionOptions::numericRoundAbort},
        {"XACT_ABORT", &SessionOptions::xactAbort},
    };
    for (const auto& e : entries)
        if (option == e.name)
            return &(o.*e.flag);
    return nullptr;
}

void setFlag(SessionOptions& o, const std::string& option, bool on)
{
    if (option == "ANSI_DEFAULTS") {
        o.ansiNulls = o.ansiNullDfltOn = o.ansiPadding = o.ansiWarnings = on;
        o.cursorCloseOnCommit = o.implicitTransactions = o.quotedIdentifier = on;
        if (on)
            o.ansiNullDfltOff = false;
        return;
    }
    bool* flag = flagOf(o, option);
    if (!flag)
        return; // accepted without an effect here: SHOWPLAN_*, STATISTICS *, FMTONLY, ...
    *flag = on;
    // The two ANSI_NULL_DFLT options exclude each other.
    if (on && option == "ANSI_NULL_DFLT_ON")
        o.ansiNullDfltOff = false;
    if (on && option == "ANSI_NULL_DFLT_OFF")
        o.ansiNullDfltOn = false;
}

void setValue(Runtime& rt, SessionOptions& o, const std::string& option, const sql::SetStatement& s)
{
    if (option == "TEXTSIZE" || option == "ROWCOUNT" || option == "DATEFIRST") {
        if (!s.number)
            throw errors::syntaxNear(s.value);
        const int64_t n = *s.number;
        if (option == "TEXTSIZE") {
            // 0 resets to the 4 KB default; negative or above 2 GB means unlimited.
            o.textSize = n == 0 ? 4096 : (n < 0 || n >= 2147483647 ? -1 : n);
        } else if (option == "ROWCOUNT") {
            o.rowCount = std::max<int64_t>(0, n);
        } else {
            if (n < 1 || n > 7)
                throw SqlError(2742, 16, 1,
                               "SET DATEFIRST " + std::to_string(n) + " is out of range.");
            o.dateFirst = static_cast<int>(n);
        }
        return;
    }
    if (option == "DATEFORMAT") {
        const std::string order = text::lowerAscii(s.value);
        if (order != "mdy" && order != "dmy" && order != "ymd" && order != "ydm" &&
            order != "myd" && order != "dym")
            throw SqlError(2741, 16, 1, "SET DATEFORMAT date order '" + s.value + "' is invalid.");
        o.dateFormat = order;
        return;
    }
    if (option == "LANGUAGE") {
        const LanguageInfo* language = findLanguage(s.value);
        if (!language)
            throw SqlError(2740, 16, 1,
                           "SET LANGUAGE failed because '" + s.value +
                               "' is not an official language name or a language alias on "
                               "this SQL Server.");
        const std::string old = o.language;
        o.setLanguage(*language);
        rt.ctx.sink().languageChanged(old, o.language);
        rt.ctx.sendInfo(5703, "Changed language setting to " + o.language + ".");
        return;
    }
    if (option == "DEADLOCK_PRIORITY") {
        const std::string word = text::upperAscii(s.value);
        if (s.number && *s.number >= -10 && *s.number <= 10)
            o.deadlockPriority = static_cast<int>(*s.number);
        else if (word == "LOW")
            o.deadlockPriority = -5;
        else if (word == "NORMAL")
            o.deadlockPriority = 0;
        else if (word == "HIGH")
            o.deadlockPriority = 5;
        else
            throw SqlError(1220, 16, 1,
                           "Invalid value for DEADLOCK_PRIORITY option. Valid values are LOW, "
                           "NORMAL, HIGH, or a number from -10 to 10.");
        return;
    }
    // CONTEXT_INFO, QUERY_GOVERNOR_COST_LIMIT: accepted, not kept.
}

int isolationLevelOf(const std::string& words)
{
    if (words == "READ UNCOMMITTED")
        return 1;
    if (words == "READ COMMITTED")
        return 2;
    if (words == "REPEATABLE READ")
        return 3;
    if (words == "SERIALIZABLE")
        return 4;
    if (words == "SNAPSHOT")
        return 5;
    return 0;
}

} // namespace

void applyTextSize(const SessionOptions& options, QueryResult& result)
{
    if (options.textSize < 0)
        return;
    const auto limit = static_cast<size_t>(options.textSize);
    for (size_t c = 0; c < result.columns.size(); ++c) {
        const Column& column = result.columns[c];
        if (column.maxLength >= 0 ||
            (column.type != SqlType::NVarChar && column.type != SqlType::VarBinary))
            continue;
        for (auto& row : result.rows) {
            auto* value = c < row.size() ? std::get_if<std::string>(&row[c]) : nullptr;
            if (!value)
                continue;
            if (column.type == SqlType::VarBinary && value->size() > limit)
                value->resize(limit);
            else if (column.type == SqlType::NVarChar && text::utf16Length(*value) > limit / 2)
                *value = text::firstUtf16Units(*value, limit / 2);
        }
    }
}

void executeUserOptions(Runtime& rt, bool noInfoMsgs)
{
    const SessionOptions& o = rt.state.options;
    std::vector<std::pair<std::string, std::string>> rows = {
        {"textsize", std::to_string(o.textSize < 0 ? 2147483647 : o.textSize)},
        {"language", o.language},
        {"dateformat", o.dateFormat},
        {"datefirst", std::to_string(o.dateFirst)},
        {"lock_timeout", std::to_string(o.lockTimeoutMs)},
    };
    // Only the options that are on are listed, in SQL Server's order.
    const std::pair<const char*, bool> flags[] = {
        {"quoted_identifier", o.quotedIdentifier},
        {"arithabort", o.arithAbort},
        {"ansi_null_dflt_on", o.ansiNullDfltOn},
        {"ansi_null_dflt_off", o.ansiNullDfltOff},
        {"ansi_defaults", o.ansiDefaults()},
        {"ansi_warnings", o.ansiWarnings},
        {"ansi_padding", o.ansiPadding},
        {"ansi_nulls", o.ansiNulls},
        {"concat_null_yields_null", o.concatNullYieldsNull},
        {"implicit_transactions", o.implicitTransactions},
        {"cursor_close_on_commit", o.cursorCloseOnCommit},
        {"numeric_roundabort", o.numericRoundAbort},
        {"xact_abort", o.xactAbort},
        {"nocount", o.nocount},
    };
    for (const auto& [name, on] : flags)
        if (on)
            rows.emplace_back(name, "SET");
    static const char* levels[] = {"read uncommitted", "read committed", "repeatable read",
                                   "serializable", "snapshot"};
    rows.emplace_back("isolation level", levels[std::clamp(o.isolationLevel, 1, 5) - 1]);
    Column option = makeColumn(SqlType::NVarChar, 128);
    option.name = "Set Option";
    Column value = makeColumn(SqlType::NVarChar, 128);
    value.name = "Value";
    auto& sink = rt.ctx.sink();
    sink.beginResult({option, value});
    for (const auto& [name, text] : rows)
        sink.row({Value{name}, Value{text}});
    rt.ctx.setRowCount(rows.size());
    if (!noInfoMsgs)
        rt.ctx.sendInfo(2528, "DBCC execution completed. If DBCC printed error messages, "
                              "contact your system administrator.");
}

void applySetOptions(Runtime& rt, const sql::SetStatement& s)
{
    SessionOptions& o = rt.state.options;
    if (s.options.size() == 1 && s.options[0] == "TRANSACTION ISOLATION LEVEL") {
        const int level = isolationLevelOf(s.value);
        if (level == 0)
            throw errors::syntaxNear(s.value);
        o.isolationLevel = level;
    } else if (s.options.size() == 1 && s.options[0] == "LOCK_TIMEOUT" && s.number) {
        o.lockTimeoutMs = *s.number;
    } else {
        for (const auto& option : s.options) {
            if (s.value == "ON" || s.value == "OFF")
                setFlag(o, option, s.value == "ON");
            else
                setValue(rt, o, option, s);
        }
    }
    rt.ctx.sessions().setOptions(rt.ctx.session().spid, o);
}

} // namespace sandbox::exec
