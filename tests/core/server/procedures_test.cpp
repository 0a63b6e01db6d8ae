#include "core/backup/backup_file_name.h"
#include "core/check/check_run.h"
#include "core/server/registry_statements.h"
#include "core/server/sql_text.h"
#include "core/session/server_session.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(MakeBackupFileName, MonthDayHourMinuteSecondTwoDigitsEach)
{
    const struct
    {
        QString db;
        QDateTime when;
        QString name;
    } cases[] = {
        {QStringLiteral("ZT001"), QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)),
         QStringLiteral("ZT001_0305080709.bak")},
        {QStringLiteral("ZT001"), QDateTime(QDate(2024, 12, 28), QTime(23, 59, 1)),
         QStringLiteral("ZT001_1228235901.bak")},
        {QStringLiteral("ZT001"), QDateTime(QDate(2025, 12, 28), QTime(23, 59, 1)),
         QStringLiteral("ZT001_1228235901.bak")},
        {QString(), QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)),
         QStringLiteral("_0101000000.bak")},
        {QStringLiteral("账套 O'Neil"), QDateTime(QDate(2024, 10, 31), QTime(12, 30, 45)),
         QStringLiteral("账套 O'Neil_1031123045.bak")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeBackupFileName(c.db, c.when), c.name);
}

TEST(QuoteSql, DoublesEveryApostrophe)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("''"), QStringLiteral("''''")},
        {QStringLiteral("ZT001"), QStringLiteral("ZT001")},
        {QStringLiteral("O'Neil"), QStringLiteral("O''Neil")},
        {QStringLiteral("'a'b'"), QStringLiteral("''a''b''")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoteSql(c.in), c.out) << c.in.toStdString();
}

TEST(RegistryInsert, NamesAreUnicodeLiteralsWithApostrophesDoubled)
{
    EXPECT_EQ(registryInsertStatement(QStringLiteral("ZT001"), QStringLiteral("O'Neil")),
              QStringLiteral("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'ZT001',N'O''Neil')"));
    EXPECT_EQ(registryInsertStatement(QStringLiteral("账套'"), QStringLiteral("公司")),
              QStringLiteral("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'账套''',N'公司')"));
}

TEST(CatalogCheck, CleanOnlyWithoutMessagesOrWithTheCompletionMessageAlone)
{
    const ServerMessage done{QStringLiteral("01000"), 2528,
                             QStringLiteral("DBCC execution completed. If DBCC printed error "
                                            "messages, contact your system administrator.")};
    const ServerMessage doneOtherWording{QStringLiteral("01000"), 2528,
                                         QStringLiteral("DBCC 执行完毕。")};
    const ServerMessage results{QStringLiteral("01000"), 2536,
                                QStringLiteral("DBCC results for 'x'.")};
    const ServerMessage damage{QStringLiteral("42000"), 3853,
                               QStringLiteral("Attribute ... not found")};
    const struct
    {
        ServerMessages messages;
        bool clean;
    } cases[] = {
        {{}, true},           {{done}, true},           {{doneOtherWording}, true},
        {{done, done}, true}, {{results, done}, false}, {{damage, done}, false},
        {{damage}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isCatalogCheckClean(c.messages), c.clean);
}

TEST(SessionMessages, ConnectionCheckFailureText)
{
    EXPECT_EQ(connectionCheckFailedText(QStringLiteral(" (Local) ")),
              QStringLiteral("与服务器  (Local)  连接失败，请重新进行服务器连接."));
}
