#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/text/gb18030_codec.h"

#include <optional>

namespace corvane {

// The 8-bit text files of the product (ztdb.sql, TarnelConfig.ini, reports and logs) are in the
// Chinese code page; GB18030 is its superset, so nothing typed in it is lost.

// Decodes file contents: UTF-8 when they start with the UTF-8 byte order mark (which is dropped),
// GB18030 otherwise.
QString decodeTextFile(const QByteArray& bytes);
// Splits decoded text into lines without their ends (CR LF, LF or CR); a final line end does
// not make an extra empty line.
QStringList splitTextLines(const QString& text);
// Reads a text file's lines; std::nullopt when it cannot be opened.
std::optional<QStringList> readTextFileLines(const QString& path);

// Every line followed by CR LF, in GB18030; std::nullopt when a character cannot be written on
// this system (see gb18030_codec.h).
std::optional<QByteArray> encodeLinesCrLf(const QStringList& lines);
// Why `text` cannot be written, naming its first character this system cannot write.
QString unwritableTextError(const QString& text);
// Writes lines with CR LF in GB18030, replacing the file. False (with `errorText` filled when
// given) when it cannot be written, also when a character cannot be (the file is left as it was).
bool writeTextFileLines(const QString& path, const QStringList& lines,
                        QString* errorText = nullptr);

} // namespace corvane
