#include "cli/json_text.h"

#include "cli/field_line.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace corvane::cli {

namespace {

bool needsEscape(const char* begin, const char* end)
{
    for (const char* p = begin; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u < 0x20 || u == '"' || u == '\\')
            return true;
    }
    return false;
}

void appendEscaped(QByteArray& out, const QByteArray& utf8)
{
    static const char hex[] = "0123456789abcdef";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
}

// Encoded straight into `out`, one conversion and no copy; escaped only when something needs
// it (rarely: a name or a path with a quote, a backslash or a control character).
void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    const qsizetype start = out.size();
    appendUtf8(out, text);
    if (needsEscape(out.constData() + start, out.constData() + out.size())) {
        const QByteArray utf8 = out.sliced(start);
        out.truncate(start);
        appendEscaped(out, utf8);
    }
    out += '"';
}

void appendNumber(QByteArray& out, double value)
{
    if (std::isfinite(value) && value == std::floor(value) &&
        std::fabs(value) < 9.007199254740992e15)
        out += QByteArray::number(static_cast<qint64>(value));
    else if (std::isfinite(value))
        out += QByteArray::number(value, 'g', 17);
    else
        out += "null";
}

} // namespace

void JsonObjectWriter::key(const char* name)
{
    if (!m_first)
        m_out += ',';
    m_first = false;
    m_out += '"';
    m_out += name;
    m_out += "\":";
}

JsonObjectWriter& JsonObjectWriter::add(const char* name, const QString& value)
{
    key(name);
    appendString(m_out, value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::add(const char* name, qint64 value)
{
    key(name);
    m_out += QByteArray::number(value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::add(const char* name, bool value)
{
    key(name);
    m_out += value ? "true" : "false";
    return *this;
}

void appendJson(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        appendNumber(out, value.toDouble());
        break;
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue& element : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, element);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        out += '{';
        bool first = true;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, it.key());
            out += ':';
            appendJson(out, it.value());
        }
        out += '}';
        break;
    }
    }
}

} // namespace corvane::cli
