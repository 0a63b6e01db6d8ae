// Control characters in what corvane-cli shows: values from the server (names, error texts) and
// from its own arguments reach the terminal escaped, the tool's own line breaks as they are.

#include "cli_test_bed.h"

#include <QDir>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::CliRun;
using testing::CliTestBed;

// ESC ] 0; ... BEL retitles a terminal; ESC [ 2 J clears it; BS and CR rewrite what was shown.
const QString kHostile = QStringLiteral("\x1b]0;pwned\x07\x1b[2J\x08\r");
const QString kHostileShown = QStringLiteral("\\x1b]0;pwned\\x07\\x1b[2J\\x08\\r");

bool holdsControlsOtherThanLineBreaks(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || u == 0x7f || (u >= 0x80 && u < 0xa0))
            return true;
    }
    return false;
}

class CliEscapes : public ::testing::Test
{
protected:
    CliTestBed bed;
};

TEST_F(CliEscapes, ArgumentsAreShownEscaped)
{
    for (const QStringList& arguments :
         {QStringList{kHostile}, QStringList{QStringLiteral("--x") + kHostile},
          QStringList{QStringLiteral("databases"), QStringLiteral("--x") + kHostile}}) {
        const CliRun run = bed.run(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_FALSE(holdsControlsOtherThanLineBreaks(run.err)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(kHostileShown)) << run.err.toStdString();
        // The message's own line break stays a line break.
        EXPECT_TRUE(run.err.contains(QStringLiteral("\n(corvane-cli --help 给出用法)")))
            << run.err.toStdString();
    }

    // A name looked for on the server.
    const CliRun tables = bed.run({QStringLiteral("tables"), kHostile});
    EXPECT_NE(tables.exitCode, 0);
    EXPECT_FALSE(holdsControlsOtherThanLineBreaks(tables.err)) << tables.err.toStdString();
    EXPECT_TRUE(tables.err.contains(kHostileShown)) << tables.err.toStdString();
}

TEST_F(CliEscapes, AServerErrorTextIsShownEscapedOnItsOwnLines)
{
    bed.sandbox().runControl(
        "SANDBOX FAIL NEXT N'SELECT%' ERROR 50000 MESSAGE N'bad \x1b]0;pwned\x07 thing\x1b[2J'");
    const CliRun run = bed.run({QStringLiteral("databases")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(holdsControlsOtherThanLineBreaks(run.err)) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("bad \\x1b]0;pwned\\x07 thing\\x1b[2J\n错误号: 50000")))
        << run.err.toStdString();

    // JSON carries the server's text exactly; only the terminal's copy is escaped.
    bed.sandbox().runControl(
        "SANDBOX FAIL NEXT N'SELECT%' ERROR 50000 MESSAGE N'bad \x1b]0;pwned\x07 thing'");
    const CliRun json = bed.run({QStringLiteral("--json"), QStringLiteral("databases")});
    EXPECT_FALSE(holdsControlsOtherThanLineBreaks(json.err)) << json.err.toStdString();
    EXPECT_TRUE(json.json()
                    .value(QStringLiteral("error"))
                    .toObject()
                    .value(QStringLiteral("description"))
                    .toString()
                    .endsWith(QStringLiteral("bad \x1b]0;pwned\x07 thing")));
}

TEST_F(CliEscapes, ADatabaseNameFromTheServerIsShownEscaped)
{
    const QString database = QStringLiteral("ZT\x1b]0;pwned\x07");
    bed.registerDirectly(database, QStringLiteral("甲") + kHostile);
    const QString folder = bed.home().path() + QStringLiteral("backups");
    QDir().mkpath(folder);
    const CliRun run = bed.run({QStringLiteral("backup-all"), QStringLiteral("--folder"), folder});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(holdsControlsOtherThanLineBreaks(run.err)) << run.err.toStdString();
    EXPECT_FALSE(holdsControlsOtherThanLineBreaks(run.out)) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("ZT\\x1b]0;pwned\\x07"))) << run.err.toStdString();
}

} // namespace
} // namespace corvane
