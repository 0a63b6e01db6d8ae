#include "core/text/gb18030_text.h"

#include <QFile>
#include <QSaveFile>

namespace corvane {

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF", 3);

} // namespace

QString decodeTextFile(const QByteArray& bytes)
{
    if (bytes.startsWith(utf8Bom))
        return QString::fromUtf8(bytes.constData() + utf8Bom.size(), bytes.size() - utf8Bom.size());
    return decodeGb18030(bytes);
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

std::optional<QByteArray> encodeLinesCrLf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        const std::optional<QByteArray> encoded = encodeGb18030(line);
        if (!encoded)
            return std::nullopt;
        bytes += *encoded;
        bytes += "\r\n";
    }
    return bytes;
}

QString unwritableTextError(const QString& text)
{
    QString character;
    for (qsizetype i = 0; i < text.size() && character.isEmpty(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        if (!encodeGb18030(one))
            character = one;
        i += length - 1;
    }
    const uint codePoint = character.isEmpty() ? 0 : character.toUcs4().value(0);
    return QStringLiteral("字符“%1”(U+%2)无法以本机的中文编码写入: 系统没有 GB18030 代码页 "
                          "54936, 写入会丢失该字符")
        .arg(character, QString::number(codePoint, 16).toUpper().rightJustified(4, u'0'));
}

bool writeTextFileLines(const QString& path, const QStringList& lines, QString* errorText)
{
    const std::optional<QByteArray> bytes = encodeLinesCrLf(lines);
    if (!bytes) {
        if (errorText != nullptr)
            *errorText = unwritableTextError(lines.join(QLatin1Char('\n')));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) < 0 || !file.commit()) {
        if (errorText != nullptr)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

} // namespace corvane
