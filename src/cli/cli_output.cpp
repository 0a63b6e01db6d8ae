#include "cli/cli_output.h"

#include "core/outcome/error.h"

#include "cli/json_text.h"
#include "cli/terminal.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace corvane::cli {

namespace {
QString withLf(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString lf = text;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lf;
}
} // namespace

namespace {

// One write(2) to standard output; -1 when the write failed (errno says why).
qsizetype writeSome(const char* data, qsizetype size)
{
#ifdef _WIN32
    const int n = _write(1, data, static_cast<unsigned int>(std::min<qsizetype>(size, 1 << 30)));
    return n < 0 ? -1 : n;
#else
    for (;;) {
        const ssize_t n = ::write(STDOUT_FILENO, data, static_cast<size_t>(size));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
#endif
}

// Standard output: one buffer for the whole process, as both outputs of main write to it.
class StandardOutput
{
public:
    static StandardOutput& instance()
    {
        static StandardOutput output;
        return output;
    }

    void write(const QByteArray& bytes)
    {
        if (m_closed || m_failed)
            return;
        m_buffer.append(bytes);
        if (m_buffer.size() >= kCapacity || (m_lineByLine && bytes.contains('\n')))
            flush();
    }

    void flush()
    {
        qsizetype written = 0;
        while (!m_closed && !m_failed && written < m_buffer.size()) {
            const auto n = writeSome(m_buffer.constData() + written, m_buffer.size() - written);
            if (n < 0) {
                // A closed pipe ends the output quietly; anything else (a full disk) is a
                // failure. Either way what follows goes nowhere.
                (errno == EPIPE ? m_closed : m_failed) = true;
                break;
            }
            written += n;
        }
        m_buffer.resize(0); // keeps its capacity, where clear() would free it
    }

    bool closed() const { return m_closed; }
    bool failed() const { return m_failed; }

private:
    static constexpr qsizetype kCapacity = 64 * 1024;

    StandardOutput() : m_lineByLine(standardOutputIsTerminal()) { m_buffer.reserve(kCapacity); }

    QByteArray m_buffer;
    bool m_lineByLine;
    bool m_closed = false;
    bool m_failed = false;
};

} // namespace

void CliOutput::write(int fd, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (fd == 1) {
        StandardOutput::instance().write(bytes);
        return;
    }
    // A message after the lines before it, on a terminal that shows both.
    StandardOutput::instance().flush();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void CliOutput::writeBytes(const QByteArray& bytes)
{
    StandardOutput::instance().write(bytes);
}

void CliOutput::flush()
{
    StandardOutput::instance().flush();
}

bool CliOutput::closed()
{
    return StandardOutput::instance().closed();
}

bool CliOutput::failed()
{
    return StandardOutput::instance().failed();
}

void CliOutput::stopWhenGone()
{
    if (closed() || failed())
        throw OutputClosed{};
}

namespace {

// `{"a":1,"b":2}` without its braces, for writing members one after the other.
QByteArray members(const QJsonObject& object)
{
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

} // namespace

JsonListing::JsonListing(const CliOutput& out, const QJsonObject& head, const QString& arrayKey)
    : m_out(out)
{
    if (!m_out.json())
        return;
    QByteArray start = "{" + members(head);
    if (!head.isEmpty())
        start += ',';
    start += members(QJsonObject{{arrayKey, QJsonArray()}});
    start.chop(1); // the "]" of the empty array
    CliOutput::write(1, QString::fromUtf8(start + "\n"));
}

void JsonListing::append(const QJsonValue& element)
{
    if (!m_out.json())
        return;
    QByteArray text;
    text.reserve(256);
    if (!m_first)
        text += ",\n";
    m_first = false;
    appendJson(text, element);
    CliOutput::writeBytes(text);
}

void JsonListing::appendText(const QByteArray& elementJson)
{
    if (!m_out.json())
        return;
    m_text.resize(0); // its buffer kept for the next element
    if (!m_first)
        m_text += ",\n";
    m_first = false;
    m_text += elementJson;
    CliOutput::writeBytes(m_text);
}

void JsonListing::finish(const QJsonObject& tail, bool ok)
{
    if (!m_out.json() || m_finished)
        return;
    m_finished = true;
    QJsonObject rest = tail;
    rest.insert(QStringLiteral("ok"), ok);
    CliOutput::write(1, QString::fromUtf8("\n]," + members(rest) + "}\n"));
}

void CliOutput::line(const QString& text) const
{
    if (m_json)
        return;
    QByteArray bytes = shown(text).toUtf8();
    bytes += '\n';
    StandardOutput::instance().write(bytes);
}

void CliOutput::message(const QString& text) const
{
    write(2, shown(text) + QLatin1Char('\n'));
}

void CliOutput::error(const QString& context, const Error& error) const
{
    QString text = context.isEmpty() ? QString() : context + QLatin1Char('\n');
    text += shownDescription(error.description) + QStringLiteral("\n错误号: ") +
            QString::number(error.number);
    message(text);
}

void CliOutput::document(QJsonObject object, bool ok) const
{
    if (!m_json)
        return;
    object.insert(QStringLiteral("ok"), ok);
    write(1, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

namespace {

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
}

// `value` with every control character for which `keep` is false escaped.
template <typename Keep> QString escapedControls(const QString& value, Keep keep)
{
    const auto escapes = [&](QChar c) { return isControl(c.unicode()) && !keep(c.unicode()); };
    if (std::none_of(value.cbegin(), value.cend(), escapes))
        return value; // the common case: shared, not copied
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (!escapes(c))
            escaped += c;
        else if (u == u'\t')
            escaped += QStringLiteral("\\t");
        else if (u == u'\n')
            escaped += QStringLiteral("\\n");
        else if (u == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
    }
    return escaped;
}

} // namespace

QString CliOutput::field(const QString& value)
{
    return escapedControls(value, [](char16_t) { return false; });
}

QString CliOutput::shown(const QString& text)
{
    return escapedControls(withLf(text), [](char16_t u) { return u == u'\n' || u == u'\t'; });
}

QString CliOutput::shownDescription(const QString& description)
{
    QStringList lines = description.split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        line = field(line);
    return lines.join(QLatin1Char('\n'));
}

QString CliOutput::oneLine(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return result;
}

QJsonObject errorObject(const Error& error)
{
    return QJsonObject{{QStringLiteral("description"), error.description},
                       {QStringLiteral("number"), error.number}};
}

} // namespace corvane::cli
