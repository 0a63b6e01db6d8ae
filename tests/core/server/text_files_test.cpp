#include "core/text/gb18030_text.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;

TEST(TextFiles, WritesGb18030WithCrLfAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TarnelConfig.ini"));
    const QStringList lines = {QStringLiteral("[备份路径]"), QStringLiteral("D:\\账套备份\\"),
                               QStringLiteral("ASCII 与 ü")};
    ASSERT_TRUE(writeTextFileLines(path, lines));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // "备" is B1 B8 in GBK (and so in GB18030); every line ends CR LF.
    EXPECT_TRUE(bytes.startsWith(QByteArray("[\xB1\xB8", 3)));
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(readTextFileLines(path), lines);
}

// GB18030 carries every character, outside the BMP in four bytes. A system whose Chinese code
// page is only GBK (Wine has no 54936) refuses the write, naming the character, and leaves the
// file as it was rather than writing a replacement character.
TEST(TextFiles, FourByteCharactersAreWrittenOrRefusedNeverLost)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    const QStringList lines = {QStringLiteral("账套 𠀀 outside the BMP")};
    QString error;
    const bool written = writeTextFileLines(path, lines, &error);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (gb18030Complete()) {
        ASSERT_TRUE(written) << error.toStdString();
        EXPECT_TRUE(bytes.contains(QByteArray::fromHex("95328236"))); // U+20000
        EXPECT_EQ(readTextFileLines(path), lines);
        EXPECT_EQ(decodeGb18030(*encodeGb18030(QStringLiteral("𠀀"))), QStringLiteral("𠀀"));
    } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(bytes, QByteArray("old\r\n"));
        EXPECT_TRUE(error.contains(QStringLiteral("𠀀"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("U+20000"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("54936"))) << error.toStdString();
        EXPECT_FALSE(encodeGb18030(QStringLiteral("𠀀")).has_value());
    }
    // Two-byte Chinese needs no 54936.
    EXPECT_EQ(encodeGb18030(QStringLiteral("账套")), QByteArray("\xD5\xCB\xCC\xD7"));
    EXPECT_EQ(decodeGb18030(QByteArray("\xD5\xCB\xCC\xD7")), QStringLiteral("账套"));
}

TEST(TextFiles, Utf8WithBomIsReadAsUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ztdb.sql"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF");
    file.write(QStringLiteral("第一行\r\n第二行\n").toUtf8());
    file.close();
    EXPECT_EQ(readTextFileLines(path),
              (QStringList{QStringLiteral("第一行"), QStringLiteral("第二行")}));
}

TEST(TextFiles, LineEndsOfEveryKind)
{
    EXPECT_EQ(splitTextLines(QStringLiteral("a\r\nb\nc\rd")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")}));
    EXPECT_EQ(splitTextLines(QStringLiteral("a\r\n\r\n")),
              (QStringList{QStringLiteral("a"), QString()}));
    EXPECT_TRUE(splitTextLines(QString()).isEmpty());
    EXPECT_FALSE(readTextFileLines(QStringLiteral("/nonexistent/dir/x.txt")).has_value());
}

TEST(TextFiles, WriteFailureIsReported)
{
    QString error;
    EXPECT_FALSE(writeTextFileLines(QStringLiteral("/nonexistent/dir/x.txt"), {QStringLiteral("x")},
                                    &error));
    EXPECT_FALSE(error.isEmpty());
}
