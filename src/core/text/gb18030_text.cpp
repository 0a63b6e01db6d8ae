#include "core/text/gb18030_text.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace corvane {

namespace {

QTextCodec* gb18030()
{
    static QTextCodec* const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

const QByteArray utf8Bom("\xEF\xBB\xBF", 3);

} // namespace

QString decodeTextFile(const QByteArray& bytes)
{
    if (bytes.startsWith(utf8Bom))
        return QString::fromUtf8(bytes.constData() + utf8Bom.size(), bytes.size() - utf8Bom.size());
    return gb18030()->toUnicode(bytes);
}

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

std::optional<QStringList> readTextFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return splitTextLines(decodeTextFile(file.readAll()));
}

QByteArray encodeGb18030(const QString& text)
{
    return gb18030()->fromUnicode(text);
}

QByteArray encodeLinesCrLf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encodeGb18030(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool writeTextFileLines(const QString& path, const QStringList& lines, QString* errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeLinesCrLf(lines)) < 0 ||
        !file.commit()) {
        if (errorText != nullptr)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

} // namespace corvane
