// What a run of the trial restore clears away before it starts: the temporary databases this
// host left behind, older than a day or whose process has gone, and nothing else.

#include "core/backup/prove_backup.h"
#include "core/session/logon.h"
#include "core/session/server_session.h"
#include "test_bed.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <set>

using namespace corvane;
using corvane::testing::TestBed;

namespace {

TEST(StaleProveDatabases, OnlyThisHostsLeftoversOfGoneOrOldRunsAreDropped)
{
    TestBed bed;
    const QString host = QStringLiteral("test-host");
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 self = 1000;                                // the run that clears
    const qint64 alive = QCoreApplication::applicationPid(); // this test: running
    const qint64 gone = 2147483000;                          // no such process
    struct Case
    {
        QString name;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {proveDatabaseName(host, self, now.addDays(-3)), false},     // its own, however old
        {proveDatabaseName(host, alive, now.addSecs(-3600)), false}, // a run still going
        {proveDatabaseName(host, alive, now.addDays(-2)), true},     // running, but a day old
        {proveDatabaseName(host, gone, now.addSecs(-60)), true},     // its process has gone
        {proveDatabaseName(QStringLiteral("other-host"), gone, now.addDays(-2)), false},
        {kProvePrefix + host + QStringLiteral("_123"), false}, // not a name we make
        {kProvePrefix + host + QStringLiteral("_abc_20260101000000"), false},
        {kProvePrefix + host + QStringLiteral("_") + QString::number(gone) +
             QStringLiteral("_notadate"),
         false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(bed.trySql("CREATE DATABASE [" + c.name.toStdString() + "]").ok)
            << c.name.toStdString();

    ServerSession session(bed.settings(), bed.home().places());
    ASSERT_TRUE(tryLogon(session, bed.serverAddress(), QStringLiteral("sa"),
                         corvane::testing::kSaPassword));
    const QStringList dropped = dropStaleProveDatabases(session, host, self, now);

    std::set<QString> expected;
    for (const Case& c : cases)
        if (c.dropped)
            expected.insert(c.name);
    EXPECT_EQ(std::set<QString>(dropped.begin(), dropped.end()), expected);
    for (const Case& c : cases) {
        const bool there = !bed.trySql("SELECT name FROM sys.databases WHERE name = N'" +
                                       c.name.toStdString() + "'")
                                .rows.empty();
        EXPECT_EQ(there, !c.dropped) << c.name.toStdString();
    }
}

} // namespace
