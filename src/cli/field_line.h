#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::cli {

// One line of tab-separated fields of text output, written straight into `out` in UTF-8 and
// ended by LF: each value is escaped as CliOutput::field() does and converted once, with no
// line of QString in between (a listing writes one per row).
class FieldLine
{
public:
    explicit FieldLine(QByteArray& out) : m_out(out) {}
    ~FieldLine() { m_out += '\n'; }
    FieldLine(const FieldLine&) = delete;
    FieldLine& operator=(const FieldLine&) = delete;

    FieldLine& add(const QString& value);
    FieldLine& add(qint64 value);
    FieldLine& add(int value) { return add(qint64(value)); }

private:
    void separate();

    QByteArray& m_out;
    bool m_first = true;
};

// `text` appended to `out` in UTF-8 as QString::toUtf8() writes it, without a QByteArray of its
// own.
void appendUtf8(QByteArray& out, const QString& text);

} // namespace corvane::cli
