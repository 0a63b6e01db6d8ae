#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

// The one GB18030 converter of the product's 8-bit texts (its files, SQL Server Browser's
// answers). Linux: Qt's GB18030 codec. Windows: the system's code page 54936 (GB18030). A system
// without 54936 (Wine has only 936, GBK, which has no 4-byte sequences) reads through 936 and
// refuses to write a character 936 cannot carry rather than replacing it.

// Malformed bytes become U+FFFD; never fails.
QString decodeGb18030(const QByteArray& bytes);
// std::nullopt when a character cannot be written in this system's Chinese code page (only on
// a Windows without 54936).
std::optional<QByteArray> encodeGb18030(const QString& text);
// Whether every Unicode character can be written (false only on a Windows without 54936).
bool gb18030Complete();

} // namespace corvane
