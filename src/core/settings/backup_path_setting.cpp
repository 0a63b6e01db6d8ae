#include "core/settings/backup_path_setting.h"

#include "core/text/gb18030_text.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace corvane {
namespace {

Error fileError(const QString& what, const QFileDevice& file)
{
    return Error{what.arg(QDir::toNativeSeparators(file.fileName()), file.errorString()),
                 int(file.error())};
}

} // namespace

namespace {

// One line's bytes without its line end.
QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The file is written in GB18030; one written by an editor that saves UTF-8 would turn into
// mojibake, and be written back so on close: valid UTF-8 with non-ASCII text (or a UTF-8 mark)
// is read as UTF-8.
QString decodeSettingLine(const QByteArray& bytes, bool utf8Marked)
{
    if (utf8Marked)
        return QString::fromUtf8(bytes);
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return decodeTextFile(bytes);
}

} // namespace

BackupPathLoad loadBackupPath(const QString& iniFile)
{
    BackupPathLoad result;
    QFile file(iniFile);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = Outcome::failure(fileError(QStringLiteral("无法读取文件 %1: %2"), file));
        return result;
    }

    // Line by line, up to the line after the marker: a huge file is never read whole.
    const bool utf8Marked = file.peek(3) == QByteArray("\xEF\xBB\xBF");
    if (utf8Marked)
        file.skip(3);
    const QByteArray marker = kBackupPathMarker.toLatin1();
    QByteArray lastLine;
    bool anyLine = false;
    bool afterMarker = false;
    while (!file.atEnd()) {
        const QByteArray line = withoutLineEnd(file.readLine());
        if (file.error() != QFileDevice::NoError) {
            result.outcome =
                Outcome::failure(fileError(QStringLiteral("无法读取文件 %1: %2"), file));
            return result;
        }
        if (afterMarker) {
            result.folder = decodeSettingLine(line, utf8Marked);
            return result;
        }
        afterMarker = line.compare(marker, Qt::CaseInsensitive) == 0;
        lastLine = line;
        anyLine = true;
    }
    if (afterMarker) {
        result.outcome = Outcome::failure(
            Error{QStringLiteral("读取文件 %1 时超出文件末尾: 标记行 %2 之后没有存放路径")
                      .arg(QDir::toNativeSeparators(iniFile), kBackupPathMarker),
                  int(QFileDevice::ReadError)});
        return result;
    }
    if (anyLine)
        result.folder = decodeSettingLine(lastLine, utf8Marked);
    return result;
}

Outcome saveBackupPath(const QString& folder, const QString& iniFile)
{
    const std::optional<QByteArray> encoded = encodeLinesCrLf({kBackupPathMarker, folder});
    if (!encoded)
        return Outcome::failure(
            Error{QStringLiteral("无法写入文件 %1: %2")
                      .arg(QDir::toNativeSeparators(iniFile), unwritableTextError(folder))});
    const QByteArray& bytes = *encoded;

    // QSaveFile writes a temporary file in the same folder, syncs it and renames it over the
    // old one on commit; it never falls back to writing the old file in place.
    QSaveFile file(iniFile);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::failure(fileError(QStringLiteral("无法写入文件 %1: %2"), file));
    if (file.write(bytes) != bytes.size()) {
        Outcome failed = Outcome::failure(fileError(QStringLiteral("无法写入文件 %1: %2"), file));
        file.cancelWriting();
        return failed;
    }
    if (!file.commit())
        return Outcome::failure(fileError(QStringLiteral("无法保存文件 %1: %2"), file));
    return Outcome::success();
}

} // namespace corvane
