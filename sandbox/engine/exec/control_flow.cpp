// IF conditions, EXISTS subqueries, RAISERROR and THROW.
#include "engine/exec/control_flow.h"

#include "engine/exec/messages.h"
#include "engine/exec/select.h"
#include "engine/util/text.h"

#include <algorithm>
#include <cstdio>

namespace sandbox::exec {

namespace {

int64_t integerOf(Evaluator& ev, const sql::Expr& e, int64_t ifNull)
{
    ev.typeOf(e);
    const Datum d = ev.eval(e, nullptr);
    if (d.isNull())
        return ifNull;
    return std::get<int64_t>(convert(d, makeColumn(SqlType::BigInt), Conversion::Implicit));
}

std::string hexDigits(uint64_t v, bool upper)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, upper ? "%llX" : "%llx",
                  static_cast<unsigned long long>(v));
    return buffer;
}

bool isIntegral(SqlType t)
{
    return t == SqlType::TinyInt || t == SqlType::SmallInt || t == SqlType::Int ||
           t == SqlType::BigInt;
}

// RAISERROR's printf-like conversion: % [flags] [width] [.precision] [h | l | I64] type.
std::string formatMessage(const std::string& format, const std::vector<Datum>& args,
                          const std::vector<Column>& types)
{
    std::string out;
    size_t next = 0;
    const auto takeInt = [&](int& into) {
        if (next < args.size() && !args[next].isNull() && isIntegral(types[next].type))
            into = static_cast<int>(std::get<int64_t>(args[next].value));
        ++next;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool left = false, plus = false, zero = false, alt = false, space = false;
        for (; j < format.size(); ++j) {
            const char c = format[j];
            if (c == '-')
                left = true;
            else if (c == '+')
                plus = true;
            else if (c == '0')
                zero = true;
            else if (c == '#')
                alt = true;
            else if (c == ' ')
                space = true;
            else
                break;
        }
        int width = 0, precision = -1;
        if (j < format.size() && format[j] == '*') {
            takeInt(width);
            ++j;
        } else {
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
                width = width * 10 + (format[j++] - '0');
        }
        if (j < format.size() && format[j] == '.') {
            ++j;
            precision = 0;
            if (j < format.size() && format[j] == '*') {
                takeInt(precision);
                ++j;
            } else {
                while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
                    precision = precision * 10 + (format[j++] - '0');
            }
        }
        bool wide = false;
        if (format.compare(j, 3, "I64") == 0) {
            wide = true;
            j += 3;
        } else if (j < format.size() && (format[j] == 'h' || format[j] == 'l')) {
            ++j;
        }
        if (j >= format.size()) {
            out += format.substr(i);
            break;
        }
        const char type = format[j];
        if (std::string_view("diosuxX").find(type) == std::string_view::npos) {
            out += format.substr(i, j - i + 1);
            i = j;
            continue;
        }
        i = j;
        const size_t index = next++;
        std::string body;
        std::string sign;
        if (index >= args.size() || args[index].isNull()) {
            body = "(null)";
        } else if (type == 's') {
            if (isIntegral(types[index].type))
                throw SqlError(2786, 16, 1,
                               "The data type of substitution parameter " +
                                   std::to_string(index + 4) +
                                   " does not match the expected type of the format "
                                   "specification.");
            body = toText(args[index]);
            if (precision >= 0 && static_cast<size_t>(precision) < body.size())
                body = text::firstUtf16Units(body, static_cast<size_t>(precision));
        } else {
            if (!isIntegral(types[index].type) || (types[index].type == SqlType::BigInt && !wide))
                throw SqlError(2786, 16, 1,
                               "The data type of substitution parameter " +
                                   std::to_string(index + 4) +
                                   " does not match the expected type of the format "
                                   "specification.");
            int64_t v = std::get<int64_t>(args[index].value);
            if (!wide && (type == 'u' || type == 'o' || type == 'x' || type == 'X'))
                v = static_cast<int64_t>(static_cast<uint32_t>(v));
            if (type == 'd' || type == 'i') {
                if (v < 0)
                    sign = "-";
                else if (plus)
                    sign = "+";
                else if (space)
                    sign = " ";
                body = std::to_string(v < 0 ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
            } else if (type == 'u') {
                body = std::to_string(static_cast<uint64_t>(v));
            } else if (type == 'o') {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%llo", static_cast<unsigned long long>(v));
                body = buffer;
                if (alt && v != 0)
                    body = "0" + body;
            } else {
                body = hexDigits(static_cast<uint64_t>(v), type == 'X');
                if (alt && v != 0)
                    sign = type == 'X' ? "0X" : "0x";
            }
            if (precision >= 0 && body.size() < static_cast<size_t>(precision))
                body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
        }
        const size_t length = text::utf16Length(sign + body);
        if (static_cast<size_t>(std::max(width, 0)) > length) {
            const size_t pad = static_cast<size_t>(width) - length;
            if (left)
                body = sign + body + std::string(pad, ' ');
            else if (zero && type != 's' && precision < 0)
                body = sign + std::string(pad, '0') + body;
            else
                body = std::string(pad, ' ') + sign + body;
        } else {
            body = sign + body;
        }
        out += body;
    }
    return out;
}

} // namespace

bool subqueryHasRows(Runtime& rt, const sql::SelectStatement& select)
{
    return !runSelect(rt, select).rows.empty();
}

const sql::Block* chooseBranch(Runtime& rt, const sql::IfStatement& s)
{
    const EvalEnv env = rt.env();
    Scope empty;
    Evaluator ev(env, empty);
    ev.typeOf(*s.condition);
    const auto holds = ev.truth(*s.condition, nullptr);
    return holds && *holds ? s.then.get() : s.otherwise.get();
}

void executeRaiserror(Runtime& rt, const sql::RaiserrorStatement& s)
{
    const EvalEnv env = rt.env();
    Scope empty;
    Evaluator ev(env, empty);
    int64_t severity = std::clamp<int64_t>(integerOf(ev, *s.severity, 0), 0, 25);
    int64_t state = integerOf(ev, *s.state, 1);
    if (state < 0)
        state = 1;
    state = std::min<int64_t>(state, 255);
    if (severity > 18 && !(s.withLog && rt.ctx.session().sysadmin))
        throw SqlError(2754, 16, 1,
                       "Error severity levels greater than 18 can only be specified by members "
                       "of the sysadmin role, using the WITH LOG option.");
    const Column messageType = ev.typeOf(*s.message);
    const Datum message = ev.eval(*s.message, nullptr);
    int32_t number = 50000;
    std::string textOut;
    if (isIntegral(messageType.type) && !message.isNull()) {
        const int64_t id = std::get<int64_t>(message.value);
        if (id < 13000 || id == 50000 || id > 2147483647)
            throw SqlError(2732, 16, 1,
                           "Error number " + std::to_string(id) +
                               " is invalid. The number must be from 13000 through 2147483647 "
                               "and it cannot be 50000.");
        // No message is ever added with sp_addmessage here.
        throw SqlError(18054, 16, 1,
                       "Error " + std::to_string(id) + ", severity " + std::to_string(severity) +
                           ", state " + std::to_string(state) +
                           " was raised, but no message with that error number was found in "
                           "sys.messages. If error is larger than 50000, make sure the "
                           "user-defined message is added using sp_addmessage.");
    }
    std::vector<Datum> args;
    std::vector<Column> types;
    for (size_t i = 0; i < s.arguments.size(); ++i) {
        const Column t = ev.typeOf(*s.arguments[i]);
        if (!isIntegral(t.type) && t.type != SqlType::NVarChar && t.type != SqlType::VarBinary)
            throw SqlError(2748, 16, 1,
                           "Cannot specify " + typeName(t) + " data type (parameter " +
                               std::to_string(i + 4) + ") as a substitution parameter.");
        types.push_back(t);
        args.push_back(ev.eval(*s.arguments[i], nullptr));
    }
    textOut = formatMessage(message.isNull() ? std::string() : toText(message), args, types);
    if (text::utf16Length(textOut) > 2047)
        textOut = text::firstUtf16Units(textOut, 2044) + "...";
    const auto severityByte = static_cast<uint8_t>(severity);
    const auto stateByte = static_cast<uint8_t>(state);
    if (severity >= 20) {
        // Fatal: the message goes out and the connection ends.
        rt.ctx.sendError(number, severityByte, stateByte, textOut);
        rt.ctx.sink().flush();
        throw DropConnection{};
    }
    if (severity > 10) {
        // WITH NOWAIT changes nothing here: the error goes out as the statement ends.
        throw SqlError(number, severityByte, stateByte, textOut);
    }
    Message m;
    m.number = number;
    m.state = stateByte;
    m.severity = severityByte;
    m.text = textOut;
    m.line = rt.ctx.line();
    rt.ctx.sink().message(m);
    if (s.withNowait)
        rt.ctx.sink().flush();
}

void executeThrow(Runtime& rt, const sql::ThrowStatement& s)
{
    const EvalEnv env = rt.env();
    Scope empty;
    Evaluator ev(env, empty);
    const int64_t number = integerOf(ev, *s.number, 0);
    if (number < 50000 || number > 2147483647)
        throw SqlError(35100, 16, 10,
                       "Error number " + std::to_string(number) +
                           " in the THROW statement is outside the valid range. Specify an "
                           "error number in the valid range of 50000 to 2147483647.",
                       true);
    ev.typeOf(*s.message);
    const Datum message = ev.eval(*s.message, nullptr);
    const int64_t state = std::clamp<int64_t>(integerOf(ev, *s.state, 0), 0, 255);
    // Outside TRY ... CATCH THROW ends the batch.
    throw SqlError(static_cast<int32_t>(number), 16, static_cast<uint8_t>(state),
                   message.isNull() ? std::string() : toText(message), true);
}

} // namespace sandbox::exec
