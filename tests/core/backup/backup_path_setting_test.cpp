#include "core/settings/backup_path_setting.h"
#include "core/text/gb18030_codec.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using corvane::loadBackupPath;
using corvane::saveBackupPath;

namespace {

// The GB18030 bytes of the texts the tests write, taken from GB18030's tables rather than from
// the converter under test.
QByteArray gb18030(const QString& text)
{
    static const QHash<QString, QByteArray> bytes = {
        {QStringLiteral("/srv/backup/"), QByteArray("/srv/backup/")},
        {QString(), QByteArray()},
        {QStringLiteral("no separator"), QByteArray("no separator")},
        {QStringLiteral("D:\\备份\\"), QByteArray("D:\\\xB1\xB8\xB7\xDD\\")},
        {QStringLiteral("/𠀀한/"), QByteArray::fromHex("2f95328236833684332f")},
        {QStringLiteral("/𠀀 Ünïcode € 한/"),
         QByteArray::fromHex("2f9532823620813089356e81308a37636f646520a2e320833684332f")},
    };
    EXPECT_TRUE(bytes.contains(text)) << text.toStdString();
    return bytes.value(text);
}

class BackupPathSettingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("TarnelConfig.ini"));
    }
    void write(const QByteArray& bytes)
    {
        QFile file(m_ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray read()
    {
        QFile file(m_ini);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_ini;
};

struct LoadCase
{
    const char* name;
    QByteArray content;
    QString expected;
};

TEST_F(BackupPathSettingTest, LoadReadsTheLineAfterTheMarkerOrTheLastLine)
{
    std::vector<LoadCase> cases = {
        {"as written", "[BackupFilePath:]\r\n/srv/backup/\r\n", QStringLiteral("/srv/backup/")},
        {"marker in lower case", "[backupfilepath:]\r\nD:\\bak\\\r\n", QStringLiteral("D:\\bak\\")},
        {"marker in mixed case", "x\r\n[BACKUPfilePath:]\r\nsecond\r\nthird\r\n",
         QStringLiteral("second")},
        {"marker with trailing space is not the marker", "[BackupFilePath:] \r\n/a/\r\n/last/\r\n",
         QStringLiteral("/last/")},
        {"no marker gives the last line", "one\r\ntwo\r\n", QStringLiteral("two")},
        {"last line without line end", "one\r\ntwo", QStringLiteral("two")},
        {"empty file", "", QString()},
        {"empty value line", "[BackupFilePath:]\r\n\r\n", QString()},
        {"value kept untrimmed", "[BackupFilePath:]\r\n  /srv/b/ \r\n",
         QStringLiteral("  /srv/b/ ")},
        {"first marker wins", "[BackupFilePath:]\r\n/1/\r\n[BackupFilePath:]\r\n/2/\r\n",
         QStringLiteral("/1/")},
        {"LF line ends", "[BackupFilePath:]\n/lf/\n", QStringLiteral("/lf/")},
        {"GBK text", QByteArray("[BackupFilePath:]\r\nD:\\\xB1\xB8\xB7\xDD\\\r\n"),
         QStringLiteral("D:\\备份\\")},
        {"UTF-8 with its byte order mark",
         QByteArray("\xEF\xBB\xBF[BackupFilePath:]\r\n") + QStringLiteral("/备份/").toUtf8(),
         QStringLiteral("/备份/")},
        {"UTF-8 without a byte order mark",
         QByteArray("[BackupFilePath:]\r\n") + QStringLiteral("D:\\备份\\账套\\").toUtf8() + "\r\n",
         QStringLiteral("D:\\备份\\账套\\")},
    };
    // Four-byte sequences are GB18030's own: a system with only GBK (Wine) cannot read them.
    if (corvane::gb18030Complete())
        cases.push_back({"GB18030 four-byte character",
                         "[BackupFilePath:]\r\n" + gb18030(QStringLiteral("/𠀀한/")) + "\r\n",
                         QStringLiteral("/𠀀한/")});
    for (const LoadCase& c : cases) {
        write(c.content);
        const auto loaded = loadBackupPath(m_ini);
        EXPECT_FALSE(loaded.outcome.failed()) << c.name;
        EXPECT_EQ(loaded.folder, c.expected) << c.name;
    }
}

// Read line by line: the marker near the top of a huge file is all that is read.
TEST_F(BackupPathSettingTest, AHugeFileIsReadOnlyUpToTheValue)
{
    {
        QFile file(m_ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[BackupFilePath:]\r\n/srv/top/\r\n");
        const QByteArray filler(1024 * 1024, 'x');
        for (int i = 0; i < 50; ++i) {
            file.write(filler);
            file.write("\r\n");
        }
    }
    const auto loaded = loadBackupPath(m_ini);
    EXPECT_FALSE(loaded.outcome.failed());
    EXPECT_EQ(loaded.folder, QStringLiteral("/srv/top/"));
}

TEST_F(BackupPathSettingTest, MissingFileLoadsEmpty)
{
    const auto loaded = loadBackupPath(m_ini);
    EXPECT_FALSE(loaded.outcome.failed());
    EXPECT_TRUE(loaded.folder.isEmpty());
}

TEST_F(BackupPathSettingTest, MarkerOnTheLastLineIsAReadError)
{
    for (const QByteArray& content :
         {QByteArray("[BackupFilePath:]\r\n"), QByteArray("/old/\r\n[backupfilepath:]")}) {
        write(content);
        const auto loaded = loadBackupPath(m_ini);
        ASSERT_TRUE(loaded.outcome.failed());
        EXPECT_TRUE(loaded.folder.isEmpty());
        EXPECT_TRUE(loaded.outcome.error->description.contains(QDir::toNativeSeparators(m_ini)));
        EXPECT_TRUE(errorText(loaded.outcome).contains(QStringLiteral("\r\n")));
    }
}

TEST_F(BackupPathSettingTest, UnreadableFileIsAnError)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("TarnelConfig.ini")));
    const auto loaded = loadBackupPath(m_ini);
    EXPECT_TRUE(loaded.outcome.failed());
}

TEST_F(BackupPathSettingTest, SaveWritesExactlyTwoGb18030LinesAndLoadsBack)
{
    std::vector<QString> folders = {QStringLiteral("/srv/backup/"), QString(),
                                    QStringLiteral("D:\\备份\\"), QStringLiteral("no separator")};
    const QString fourByteFolder = QStringLiteral("/𠀀 Ünïcode € 한/");
    if (corvane::gb18030Complete()) {
        folders.push_back(fourByteFolder);
    } else {
        // A system with only GBK (Wine) refuses the folder instead of writing it with losses.
        ASSERT_FALSE(saveBackupPath(QStringLiteral("/old/"), m_ini).failed());
        const corvane::Outcome refused = saveBackupPath(fourByteFolder, m_ini);
        ASSERT_TRUE(refused.failed());
        EXPECT_TRUE(refused.error->description.contains(QStringLiteral("54936")));
        EXPECT_EQ(read(), "[BackupFilePath:]\r\n/old/\r\n");
    }
    for (const QString& folder : folders) {
        ASSERT_FALSE(saveBackupPath(folder, m_ini).failed());
        EXPECT_EQ(read(), "[BackupFilePath:]\r\n" + gb18030(folder) + "\r\n");
        const auto loaded = loadBackupPath(m_ini);
        EXPECT_FALSE(loaded.outcome.failed());
        EXPECT_EQ(loaded.folder, folder);
    }
    // The Chinese text of a folder is written as GBK writes it.
    ASSERT_FALSE(saveBackupPath(QStringLiteral("D:\\备份\\"), m_ini).failed());
    EXPECT_EQ(read(), QByteArray("[BackupFilePath:]\r\nD:\\\xB1\xB8\xB7\xDD\\\r\n"));
}

TEST_F(BackupPathSettingTest, SaveReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    write("[BackupFilePath:]\r\n/old/\r\nextra line a user added\r\n");
    ASSERT_FALSE(saveBackupPath(QStringLiteral("/new/"), m_ini).failed());
    EXPECT_EQ(read(), QByteArray("[BackupFilePath:]\r\n/new/\r\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("TarnelConfig.ini")});
}

TEST_F(BackupPathSettingTest, FailedSaveReportsAndKeepsTheOldSetting)
{
    // The folder is missing: nothing can be written.
    const QString missing = m_dir.filePath(QStringLiteral("absent/TarnelConfig.ini"));
    const auto error = saveBackupPath(QStringLiteral("/x/"), missing);
    ASSERT_TRUE(error.failed());
    EXPECT_TRUE(error.error->description.contains(QDir::toNativeSeparators(missing)));

    // The name is taken by a folder: the rename fails and the folder is untouched.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("TarnelConfig.ini/keep")));
    EXPECT_TRUE(saveBackupPath(QStringLiteral("/x/"), m_ini).failed());
    EXPECT_TRUE(QDir(m_ini + QStringLiteral("/keep")).exists());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
