#include "cli/field_line.h"

#include "cli/cli_output.h"

#include <QStringEncoder>

#include <algorithm>

namespace corvane::cli {

void appendUtf8(QByteArray& out, const QString& text)
{
    const qsizetype start = out.size();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    out.resize(start + encoder.requiredSpace(text.size()));
    char* const end = encoder.appendToBuffer(out.data() + start, text);
    out.truncate(end - out.constData());
    // The encoder writes U+FFFD for a lone surrogate where toUtf8() writes '?': a value holding
    // one (or U+FFFD itself) is written as toUtf8() writes it, so the output stays as it was.
    if (QByteArrayView(out).sliced(start).contains("\xef\xbf\xbd")) {
        out.truncate(start);
        out += text.toUtf8();
    }
}

void FieldLine::separate()
{
    if (!m_first)
        m_out += '\t';
    m_first = false;
}

FieldLine& FieldLine::add(const QString& value)
{
    separate();
    // field() hands the value itself back unless something in it needs escaping.
    appendUtf8(m_out, CliOutput::field(value));
    return *this;
}

FieldLine& FieldLine::add(qint64 value)
{
    separate();
    m_out += QByteArray::number(value);
    return *this;
}

} // namespace corvane::cli
