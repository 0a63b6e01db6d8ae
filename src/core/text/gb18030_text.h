#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

QByteArray encodeGb18030(const QString& text);
// Every line followed by CR LF, in GB18030.
QByteArray encodeLinesCrLf(const QStringList& lines);
// Writes lines with CR LF in GB18030, replacing the file. False (with `errorText` filled when
// given) when it cannot be written.
bool writeTextFileLines(const QString& path, const QStringList& lines,
                        QString* errorText = nullptr);

} // namespace corvane
