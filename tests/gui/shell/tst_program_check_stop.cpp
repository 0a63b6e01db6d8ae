// The real program on a desktop of its own (Xvfb with a window manager), driven as a person
// drives it: log on from the menu, open the check wizard, start a run of slow rebuilds, and press
// the wizard's close box through the window manager while it runs. The close must reach the
// page, which asks whether to stop; Yes ends the run after the table in hand, as the server's
// statement log shows. Only the "desktop" label runs it.

#include "desktop_driver.h"
#include "test_bed.h"

#include <QProcess>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

class ProgramCheckStopTest : public QObject
{
    Q_OBJECT
private slots:
    void theWizardsCloseBoxStopsARun_data();
    void theWizardsCloseBoxStopsARun();
};

namespace {

const QString kMainTitle = QStringLiteral("Corvane数据库工具");
const QString kLogonTitle = QStringLiteral("连接服务器");
const QString kInfoTitle = QStringLiteral("信息提示");
const QString kWizardTitle = QStringLiteral("数据库查错向导");
constexpr int kTables = 6;

// The maintenance statements the program sent, in order.
QStringList maintenanceSent(const SandboxProcess& sandbox)
{
    QStringList kinds;
    for (const auto& entry : sandbox.statementLog()) {
        if (entry.app != "corvane")
            continue;
        for (const char* kind :
             {"ALTER INDEX", "DBCC SHRINKDATABASE", "DBCC CHECKCATALOG", "CHECKPOINT"}) {
            if (entry.text.find(kind) != std::string::npos)
                kinds << QLatin1String(kind);
        }
    }
    return kinds;
}

QString shotPath(const char* step)
{
    const QString folder = qEnvironmentVariable("CORVANE_DESKTOP_SHOTS");
    return folder.isEmpty() ? QString()
                            : folder + QStringLiteral("/%1.png").arg(QLatin1String(step));
}

// The menu "操作", then the n-th item below it (1 = the first).
void chooseFromMenu(qulonglong mainWindow, int item)
{
    DesktopDriver::activate(mainWindow);
    DesktopDriver::click(mainWindow, 20, 10);
    QStringList downs;
    for (int i = 0; i < item; ++i)
        downs << QStringLiteral("Down");
    downs << QStringLiteral("Return");
    DesktopDriver::keys(downs);
}

} // namespace

void ProgramCheckStopTest::theWizardsCloseBoxStopsARun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close box (window manager)") << QStringLiteral("close box");
    QTest::newRow("Alt+F4") << QStringLiteral("alt+F4");
    QTest::newRow("Esc") << QStringLiteral("Escape");
}

void ProgramCheckStopTest::theWizardsCloseBoxStopsARun()
{
    QFETCH(QString, how);
    if (!DesktopDriver::available())
        QSKIP("needs a desktop with a window manager (under_window_manager.sh), xdotool, wmctrl");
    TestBed bed;
    QVERIFY(bed.trySql("CREATE DATABASE [ZT_A]").ok);
    for (int i = 1; i <= kTables; ++i)
        QVERIFY(bed.trySql(utf8(QStringLiteral("CREATE TABLE dbo.T%1 (id int NOT NULL PRIMARY "
                                               "KEY)")
                                    .arg(i)),
                           "ZT_A")
                    .ok);
    // Slow rebuilds, so the close box comes while the first ones run.
    bed.sandbox().runControl("SANDBOX DELAY N'ALTER INDEX%' 1500");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_HOME"), bed.home().path());
    env.insert(QStringLiteral("CORVANE_LOCAL_SERVER"), bed.serverAddress());
    env.insert(QStringLiteral("CORVANE_DISCOVERY"), QStringLiteral("127.0.0.1:9"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(CORVANE_GUI_EXECUTABLE), {});
    QVERIFY(program.waitForStarted());
    const qint64 pid = program.processId();
    const auto cleanUp = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });

    // Log on: 操作 > 连接数据库, the password, Enter, then the box that says it worked.
    const qulonglong mainWindow = DesktopDriver::waitForWindow(pid, kMainTitle);
    QVERIFY(mainWindow != 0);
    chooseFromMenu(mainWindow, 1);
    const qulonglong logon = DesktopDriver::waitForWindow(pid, kLogonTitle);
    DesktopDriver::screenshot(shotPath("1-logon"));
    QVERIFY(logon != 0);
    QVERIFY(DesktopDriver::activate(logon));
    DesktopDriver::keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    DesktopDriver::type(kSaPassword);
    DesktopDriver::keys({QStringLiteral("Return")});
    const qulonglong connected = DesktopDriver::waitForWindow(pid, kInfoTitle);
    DesktopDriver::screenshot(shotPath("2-connected"));
    QVERIFY2(connected != 0, "no box saying the logon worked");
    DesktopDriver::activate(connected);
    DesktopDriver::keys({QStringLiteral("Return")});

    // 操作 > 数据库检查: the database, all tables, the options as they are, and the run.
    chooseFromMenu(mainWindow, 5);
    const qulonglong wizard = DesktopDriver::waitForWindow(pid, kWizardTitle);
    DesktopDriver::screenshot(shotPath("3-wizard"));
    QVERIFY(wizard != 0);
    QVERIFY(DesktopDriver::activate(wizard));
    DesktopDriver::type(QStringLiteral("ZT_A"));
    DesktopDriver::keys({QStringLiteral("Return")});
    const qulonglong tablesPage = DesktopDriver::waitForWindow(pid, kWizardTitle, wizard);
    DesktopDriver::screenshot(shotPath("4-tables"));
    QVERIFY(tablesPage != 0);
    QVERIFY(DesktopDriver::activate(tablesPage));
    DesktopDriver::keys({QStringLiteral("Tab"), QStringLiteral("space")});
    DesktopDriver::keys({QStringLiteral("Return")});
    const qulonglong optionsPage = DesktopDriver::waitForWindow(pid, kWizardTitle, tablesPage);
    QVERIFY(optionsPage != 0);
    QVERIFY(DesktopDriver::activate(optionsPage));
    // The rebuild box has the focus; the shrink and the integrity check stay off.
    DesktopDriver::keys({QStringLiteral("space")});
    DesktopDriver::screenshot(shotPath("6-options"));
    DesktopDriver::keys({QStringLiteral("Return")});

    // The run: once the first rebuild has reached the server, the close box of the run page.
    QTRY_VERIFY_WITH_TIMEOUT(maintenanceSent(bed.sandbox()).contains(QStringLiteral("ALTER INDEX")),
                             20000);
    const qulonglong runPage = DesktopDriver::waitForWindow(pid, kWizardTitle, optionsPage);
    QVERIFY(runPage != 0);
    if (how == QStringLiteral("close box")) {
        QVERIFY(DesktopDriver::closeByWindowManager(runPage));
    } else {
        // Keys go to the active window: the run page, as a person would have it.
        QVERIFY(DesktopDriver::activate(runPage));
        DesktopDriver::keys({how});
    }
    const qulonglong question = DesktopDriver::waitForWindow(pid, kInfoTitle, 0, 10000);
    DesktopDriver::screenshot(shotPath("7-question"));
    QVERIFY2(question != 0, "the close box during the run asked nothing");
    QVERIFY(DesktopDriver::activate(question));
    DesktopDriver::keys({QStringLiteral("y")}); // 是(&Y)

    // The run ends after the table in hand: no further rebuild, then the checkpoint.
    QTRY_VERIFY_WITH_TIMEOUT(maintenanceSent(bed.sandbox()).contains(QStringLiteral("CHECKPOINT")),
                             30000);
    DesktopDriver::screenshot(shotPath("8-stopped"));
    const QStringList sent = maintenanceSent(bed.sandbox());
    const int rebuilt = int(sent.count(QStringLiteral("ALTER INDEX")));
    QVERIFY2(rebuilt >= 1 && rebuilt < kTables, qPrintable(sent.join(QLatin1Char(','))));
    QCOMPARE(sent.last(), QStringLiteral("CHECKPOINT"));
    // The report is kept: the wizard stays open after the run.
    QVERIFY(DesktopDriver::hasWindow(pid, kWizardTitle));
}

QTEST_GUILESS_MAIN(ProgramCheckStopTest)
#include "tst_program_check_stop.moc"
