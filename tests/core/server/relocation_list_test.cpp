#include "core/restore/relocation_list.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(RelocationList, FormatsAndParsesPairs)
{
    const std::vector<FileRelocation> pairs = {
        {QStringLiteral("zt_data"), ServerPath(QStringLiteral("C:\\prog\\data\\ZT002.mdf"))},
        {QStringLiteral("zt_log"), ServerPath(QStringLiteral("C:\\prog\\data\\ZT002_log.ldf"))},
    };
    const QString text = formatRelocationList(pairs);
    EXPECT_EQ(text, QStringLiteral("[zt_data],[C:\\prog\\data\\ZT002.mdf],[zt_log],"
                                   "[C:\\prog\\data\\ZT002_log.ldf]"));
    EXPECT_EQ(parseRelocationList(text), pairs);
}

TEST(RelocationList, NamesMayHoldCommasAndBrackets)
{
    const std::vector<FileRelocation> pairs = {
        {QStringLiteral("a,b"), ServerPath(QStringLiteral("/data/x[1].mdf"))},
        {QStringLiteral("log]"), ServerPath(QStringLiteral("/data/[y], z.ldf"))},
        {QStringLiteral("账套"), ServerPath(QStringLiteral("/数据/O'Neil.ldf"))},
    };
    EXPECT_EQ(parseRelocationList(formatRelocationList(pairs)), pairs);
}

TEST(RelocationList, RefusesTextThatIsNoList)
{
    for (const QString& bad :
         {QStringLiteral("a,b"), QStringLiteral("[a]"), QStringLiteral("[a],b"),
          QStringLiteral("[a],[b],[c]"), QStringLiteral("[a],[b"), QStringLiteral("[a]x,[b]")})
        EXPECT_FALSE(parseRelocationList(bad).has_value()) << bad.toStdString();
    EXPECT_TRUE(parseRelocationList(QString())->empty());
}
