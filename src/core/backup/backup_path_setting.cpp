#include "core/backup/backup_path_setting.h"

#include "core/program_directory.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextCodec>

namespace corvane {
namespace {

QTextCodec* settingCodec()
{
    // GB18030 reads every GBK file the same and can write any folder name.
    static QTextCodec* const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

// Lines ended by CR LF, LF or CR; a final line end does not start another line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

LocalFileError fileError(const QString& what, const QFileDevice& file)
{
    return LocalFileError{what.arg(QDir::toNativeSeparators(file.fileName()), file.errorString()),
                          int(file.error())};
}

} // namespace

QString backupPathFile() { return programFile(kBackupPathFileName); }

BackupPathLoad loadBackupPath(const QString& iniFile)
{
    BackupPathLoad result;
    QFile file(iniFile);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = fileError(QStringLiteral("无法读取文件 %1: %2"), file);
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = fileError(QStringLiteral("无法读取文件 %1: %2"), file);
        return result;
    }

    const QStringList lines = splitLines(settingCodec()->toUnicode(bytes));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).compare(kBackupPathMarker, Qt::CaseInsensitive) != 0)
            continue;
        if (i + 1 == lines.size()) {
            result.error = LocalFileError{
                QStringLiteral("读取文件 %1 时超出文件末尾: 标记行 %2 之后没有存放路径")
                    .arg(QDir::toNativeSeparators(iniFile), kBackupPathMarker),
                int(QFileDevice::ReadError)};
            return result;
        }
        result.folder = lines.at(i + 1);
        return result;
    }
    if (!lines.isEmpty())
        result.folder = lines.last();
    return result;
}

std::optional<LocalFileError> saveBackupPath(const QString& folder, const QString& iniFile)
{
    const QString content = kBackupPathMarker + QStringLiteral("\r\n") + folder +
                            QStringLiteral("\r\n");
    const QByteArray bytes = settingCodec()->fromUnicode(content);

    // QSaveFile writes a temporary file in the same folder, syncs it and renames it over the
    // old one on commit; it never falls back to writing the old file in place.
    QSaveFile file(iniFile);
    if (!file.open(QIODevice::WriteOnly))
        return fileError(QStringLiteral("无法写入文件 %1: %2"), file);
    if (file.write(bytes) != bytes.size()) {
        auto error = fileError(QStringLiteral("无法写入文件 %1: %2"), file);
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return fileError(QStringLiteral("无法保存文件 %1: %2"), file);
    return std::nullopt;
}

} // namespace corvane
