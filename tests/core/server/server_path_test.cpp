#include "core/text/server_path.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

QString text(const ServerPath& path)
{
    return path.text();
}

} // namespace

TEST(ServerPath, KeepsTheTextAsWritten)
{
    const ServerPath typed(QStringLiteral(" D:\\bak/zt.bak "));
    EXPECT_EQ(text(typed), QStringLiteral(" D:\\bak/zt.bak "));
    EXPECT_FALSE(typed.isEmpty());
    EXPECT_TRUE(ServerPath().isEmpty());
    EXPECT_EQ(ServerPath(QStringLiteral("/a")), ServerPath(QStringLiteral("/a")));
    EXPECT_FALSE(ServerPath(QStringLiteral("/a")) == ServerPath(QStringLiteral("/A")));
}

TEST(ServerPath, FolderTakesEitherSeparator)
{
    EXPECT_EQ(text(ServerPath(QStringLiteral("C:\\data\\zt.mdf")).folder()),
              QStringLiteral("C:\\data\\"));
    EXPECT_EQ(text(ServerPath(QStringLiteral("/srv/data/zt.mdf")).folder()),
              QStringLiteral("/srv/data/"));
    EXPECT_EQ(text(ServerPath(QStringLiteral("C:\\data/sub\\zt.mdf")).folder()),
              QStringLiteral("C:\\data/sub\\"));
    EXPECT_TRUE(ServerPath(QStringLiteral("zt.mdf")).folder().isEmpty());
}

TEST(ServerPath, FollowedByAndTrimmedOfSpacesOnly)
{
    EXPECT_EQ(text(ServerPath(QStringLiteral("D:\\bak\\")).followedBy(QStringLiteral("a.bak"))),
              QStringLiteral("D:\\bak\\a.bak"));
    EXPECT_EQ(text(ServerPath(QStringLiteral("  /b/ ")).spacesTrimmed()), QStringLiteral("/b/"));
    EXPECT_EQ(text(ServerPath(QStringLiteral("\t/b/\u3000")).spacesTrimmed()),
              QStringLiteral("\t/b/\u3000"));
}

TEST(ServerPath, ThisMachinesPathCrossesUnchanged)
{
    const QString local = QStringLiteral("/opt/corvane/data/template.bak");
    const ServerPath handed = ServerPath::asWrittenHere(local);
    EXPECT_EQ(text(handed), local);
    EXPECT_EQ(handed.sameFileOnThisMachine(), local);
}
