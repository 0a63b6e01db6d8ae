// frmCheckStep4 against a sandbox: the run once after the delay, the report newest first line by
// line, the progress it shows, the stop from the close box, saving, and how the page closes.

#include "check_wizard_test_bed.h"
#include "checkwizard/run_checks_page.h"
#include "core/text/gb18030_text.h"
#include "core/text/local_date_time_text.h"
#include "modal_helpers.h"
#include "scripted_prompter.h"
#include "ui/qt_prompter.h"
#include "window_close.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::testing;
using corvane::ui::CheckWizardPage;
using corvane::ui::RunChecksPage;

namespace {

constexpr int kRunTimeoutMs = 60000;
const QString kStopQuestion = QStringLiteral("检查正在进行。要在当前这一步完成后停止吗?");

QString shownText(const RunChecksPage& page)
{
    return control<QPlainTextEdit>(&page, "text1")->toPlainText();
}

QString reportAsShown(const QString& report)
{
    QString text = report;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

bool enabled(const RunChecksPage& page, const char* name)
{
    return control<QPushButton>(&page, name)->isEnabled();
}

// How often each kind of maintenance statement reached the server, in order.
QStringList maintenance(const std::vector<std::string>& statements)
{
    QStringList kinds;
    for (const std::string& text : statements) {
        for (const char* kind : {"ALTER INDEX", "DBCC SHRINKDATABASE", "DBCC CHECKCATALOG"}) {
            if (text.find(kind) != std::string::npos)
                kinds << QLatin1String(kind);
        }
        if (text.find("CHECKPOINT") != std::string::npos)
            kinds << QStringLiteral("CHECKPOINT");
    }
    return kinds;
}

// The run page on the screen, for a probe started before the page opens: the run may begin
// while the page is still being shown and activated.
RunChecksPage* runPageShown()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* page = qobject_cast<RunChecksPage*>(window))
            return page;
    }
    return nullptr;
}

void waitForTheRun(const RunChecksPage& page)
{
    QTRY_VERIFY_WITH_TIMEOUT(page.hasRun(), kRunTimeoutMs);
}

} // namespace

class RunChecksPageTest : public QObject
{
    Q_OBJECT

private slots:
    void theReportOfTwoTablesAShrinkAndACleanCheck();
    void otherChoicesAndWhatTheyReport_data();
    void otherChoicesAndWhatTheyReport();
    void runsOnceAfterTheDelay();
    void theReportGrowsAndTheBarTellsTheStep();
    void theCloseBoxDuringTheRunOffersToStop_data();
    void theCloseBoxDuringTheRunOffersToStop();
    void theStopQuestionInARealMessageBox();
    void savingTwiceTheSecondTimeCancelled();
    void aFailedSaveIsTold();
    void howThePageCloses_data();
    void howThePageCloses();
};

void RunChecksPageTest::theReportOfTwoTablesAShrinkAndACleanCheck()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("A"), QStringLiteral("B")});
    QCOMPARE(bed.serverTableOrder(QStringLiteral("ZT_A")),
             QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'ALTER INDEX%[[]B]%' ERROR 1088 MESSAGE "
                             "N'Cannot find the object \"B\" because it does not exist.'");
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.state().tableNames = {QStringLiteral("B"), QStringLiteral("A")};
    bed.state().storeOptions({true, true, 10, true});
    const size_t before = bed.statementCount();
    ScriptedPrompter prompter;
    const auto page = openPage<RunChecksPage>(bed, prompter);
    QCOMPARE(page->objectName(), QStringLiteral("frmCheckStep4"));
    QCOMPARE(page->windowTitle(), QStringLiteral("数据库查错向导"));
    waitForTheRun(*page);

    const QStringList lines = reportLines(page->report());
    QCOMPARE(lines.size(), 15);
    QCOMPARE(lines[0], QStringLiteral("数据库结构完整性正常!"));
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines[2], QStringLiteral("收缩数据库文件成功!"));
    QCOMPARE(lines[3], QString());
    QCOMPARE(lines[4], QStringLiteral("1 个表重建索引成功!"));
    QCOMPARE(lines[5], QStringLiteral("1 个表重建索引失败!"));
    QCOMPARE(lines[6], QString());
    QCOMPARE(lines[7], QStringLiteral("重建 B 表索引失败.失败原因:[FreeTDS][SQL Server]Cannot "
                                      "find the object \"B\" because it does not exist."));
    QCOMPARE(lines[8], QStringLiteral("1088"));
    QCOMPARE(lines[9], QString());
    QCOMPARE(lines[10], QStringLiteral("重建 A 表索引成功."));
    QCOMPARE(lines[11], QString());
    QCOMPARE(lines[12], QStringLiteral("开始执行操作......"));
    QCOMPARE(lines[13], QStringLiteral("服务器:") + bed.session().serverName() +
                            QStringLiteral("     数据库:ZT_A"));
    QCOMPARE(lines[14], QStringLiteral("当前时间:") + localDateTimeText(kCheckTime));
    QCOMPARE(shownText(*page), reportAsShown(page->report()));

    // The server's table order, then shrink, check and checkpoint.
    QCOMPARE(maintenance(bed.toolStatements(before)),
             QStringList({QStringLiteral("ALTER INDEX"), QStringLiteral("ALTER INDEX"),
                          QStringLiteral("DBCC SHRINKDATABASE"),
                          QStringLiteral("DBCC CHECKCATALOG"), QStringLiteral("CHECKPOINT")}));
    for (const char* name : {"cmdSave2Txt", "cmdPrevious", "cmdComplete", "cmdCancel"})
        QVERIFY2(enabled(*page, name), name);
    QVERIFY(!enabled(*page, "cmdSend2Mail"));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!control<QProgressBar>(page.get(), "prgRun")->isVisible());
    QVERIFY(prompter.calls().isEmpty());
}

void RunChecksPageTest::otherChoicesAndWhatTheyReport_data()
{
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("rebuild");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QStringList>("above"); // the lines above the header
    QTest::addColumn<int>("rebuilds");      // ALTER INDEX statements sent
    const QStringList two{QStringLiteral("A"), QStringLiteral("gl.A")};
    QTest::newRow("no option: the header alone")
        << two << QStringList{} << false << false << false << QStringList{} << 0;
    QTest::newRow("a name that matches no table")
        << two << QStringList{QStringLiteral("a")} << true << false << false
        << QStringList{QStringLiteral("0 个表重建索引成功!"), QStringLiteral("0 个表重建索引失败!"),
                       QString()}
        << 0;
    QTest::newRow("one name, two schemas: both rebuilt")
        << two << QStringList{QStringLiteral("A")} << true << false << false
        << QStringList{QStringLiteral("2 个表重建索引成功!"),
                       QStringLiteral("0 个表重建索引失败!"),
                       QString(),
                       QStringLiteral("重建 A 表索引成功."),
                       QString(),
                       QStringLiteral("重建 A 表索引成功."),
                       QString()}
        << 2;
    QTest::newRow("a damaged catalog: abnormal with the whole text")
        << two << QStringList{} << false << true << true
        << QStringList{QStringLiteral("数据库结构完整性异常:Attribute (object_id=*"),
                       QStringLiteral("Attribute (object_id=*"),
                       QStringLiteral("DBCC execution completed. If DBCC printed error messages, "
                                      "contact your system administrator."),
                       QString()}
        << 0;
}

void RunChecksPageTest::otherChoicesAndWhatTheyReport()
{
    QFETCH(QStringList, tables);
    QFETCH(QStringList, chosen);
    QFETCH(bool, rebuild);
    QFETCH(bool, check);
    QFETCH(bool, damaged);
    QFETCH(QStringList, above);
    QFETCH(int, rebuilds);
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), tables);
    if (damaged)
        bed.sandbox().runControl("SANDBOX DAMAGE DATABASE ZT_A");
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.state().tableNames = chosen;
    bed.state().storeOptions({rebuild, false, 0, check});
    const size_t before = bed.statementCount();
    ScriptedPrompter prompter;
    const auto page = openPage<RunChecksPage>(bed, prompter);
    waitForTheRun(*page);

    QStringList lines = reportLines(page->report());
    QCOMPARE(lines.size(), above.size() + 3);
    for (int i = 0; i < above.size(); ++i) {
        // Object ids are the sandbox's: the rest of such a line is compared up to them.
        if (above[i].endsWith(QLatin1Char('*')))
            QVERIFY2(lines[i].startsWith(above[i].chopped(1)), qPrintable(lines[i]));
        else
            QCOMPARE(lines[i], above[i]);
    }
    QCOMPARE(lines[above.size()], QStringLiteral("开始执行操作......"));
    const QStringList sent = maintenance(bed.toolStatements(before));
    QCOMPARE(int(sent.count(QStringLiteral("ALTER INDEX"))), rebuilds);
    QCOMPARE(sent.last(), QStringLiteral("CHECKPOINT")); // whatever was chosen
    for (const char* name : {"cmdSave2Txt", "cmdPrevious", "cmdComplete", "cmdCancel"})
        QVERIFY2(enabled(*page, name), name);
}

void RunChecksPageTest::runsOnceAfterTheDelay()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"));
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    ScriptedPrompter prompter;
    ui::DialogContext context = bed.context(prompter);
    context.delays.checkWizardStart = std::chrono::milliseconds(400);
    const size_t before = bed.statementCount();
    RunChecksPage page(context);
    page.show();
    QTest::qWait(150);
    QVERIFY(!page.hasRun());
    QVERIFY(page.report().isEmpty());
    for (const char* name :
         {"cmdSave2Txt", "cmdSend2Mail", "cmdPrevious", "cmdComplete", "cmdCancel"})
        QVERIFY2(!enabled(page, name), name);
    waitForTheRun(page);
    QTest::qWait(1500);
    QCOMPARE(maintenance(bed.toolStatements(before)), QStringList{QStringLiteral("CHECKPOINT")});
}

void RunChecksPageTest::theReportGrowsAndTheBarTellsTheStep()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"),
                       {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
    bed.sandbox().runControl("SANDBOX DELAY N'ALTER INDEX%' 250");
    bed.sandbox().runControl("SANDBOX DELAY N'DBCC SHRINKDATABASE%' 1500");
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.state().tableNames = {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")};
    bed.state().storeOptions({true, true, 0, true});
    ScriptedPrompter prompter;
    QStringList formats;
    QList<int> shrinkPercents;
    bool grewWhileRunning = false;
    QTimer probe;
    probe.setInterval(15);
    connect(&probe, &QTimer::timeout, this, [&] {
        RunChecksPage* running = runPageShown();
        if (running == nullptr || !running->isRunning())
            return;
        auto* bar = control<QProgressBar>(running, "prgRun");
        if (bar->isVisible() && (formats.isEmpty() || formats.last() != bar->format()))
            formats << bar->format();
        if (bar->format().startsWith(QStringLiteral("正在收缩")) && bar->value() > 0)
            shrinkPercents << bar->value();
        grewWhileRunning = grewWhileRunning ||
                           shownText(*running).startsWith(QStringLiteral("重建 T1 表索引成功."));
    });
    probe.start();
    const auto page = openPage<RunChecksPage>(bed, prompter);
    auto* bar = control<QProgressBar>(page.get(), "prgRun");
    waitForTheRun(*page);
    probe.stop();

    QVERIFY(grewWhileRunning);
    QCOMPARE(formats.mid(0, 3), QStringList({QStringLiteral("正在重建第 1 个表, 共 3 个"),
                                             QStringLiteral("正在重建第 2 个表, 共 3 个"),
                                             QStringLiteral("正在重建第 3 个表, 共 3 个")}));
    QVERIFY2(formats.contains(QStringLiteral("正在收缩数据库文件 %p%")),
             qPrintable(formats.join(QLatin1Char('|'))));
    QVERIFY2(!shrinkPercents.isEmpty(), "no percent of the shrink reached the bar");
    QVERIFY(std::is_sorted(shrinkPercents.begin(), shrinkPercents.end()));
    QVERIFY(!bar->isVisible());
}

// Every way a person closes the page asks the same question: its close box (close()), Esc, the
// window system's close and, on a desktop with a window manager, the window manager's.
void RunChecksPageTest::theCloseBoxDuringTheRunOffersToStop_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<CloseBy>("how");
    QTest::newRow("Yes stops after the current table") << true << CloseBy::Close;
    QTest::newRow("No goes on") << false << CloseBy::Close;
    const std::pair<const char*, CloseBy> ways[] = {
        {"Esc, Yes", CloseBy::Escape},
        {"window system close, Yes", CloseBy::WindowSystem},
        {"window manager close, Yes", CloseBy::WindowManager}};
    for (const auto& [name, how] : ways) {
        if (canCloseBy(how))
            QTest::newRow(name) << true << how;
    }
}

void RunChecksPageTest::theCloseBoxDuringTheRunOffersToStop()
{
    QFETCH(bool, stop);
    QFETCH(CloseBy, how);
    CheckWizardTestBed bed;
    QStringList tables;
    for (int i = 1; i <= 6; ++i)
        tables << QStringLiteral("T%1").arg(i);
    bed.createDatabase(QStringLiteral("ZT_A"), tables);
    // A window manager's close takes a round trip through it: slower rebuilds for it.
    bed.sandbox().runControl(how == CloseBy::WindowManager ? "SANDBOX DELAY N'ALTER INDEX%' 1000"
                                                           : "SANDBOX DELAY N'ALTER INDEX%' 200");
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.state().tableNames = tables;
    bed.state().storeOptions({true, true, 0, true});
    bed.shell().setStatusPanel(2, QStringLiteral("数据库:ZT_A"));
    const size_t before = bed.statementCount();
    ScriptedPrompter prompter;
    // Watching from before the page opens: on a desktop the run may begin while the page is
    // still being activated.
    bool closedDuringTheRun = false;
    QTimer probe;
    probe.setInterval(20);
    connect(&probe, &QTimer::timeout, this, [&] {
        RunChecksPage* running = runPageShown();
        if (closedDuringTheRun || running == nullptr || !running->isRunning() ||
            !shownText(*running).startsWith(QStringLiteral("重建 T1")))
            return;
        closedDuringTheRun = true;
        prompter.expectQuestion(kStopQuestion, stop);
        sendClose(how, running);
    });
    probe.start();
    const auto page = openPage<RunChecksPage>(bed, prompter);
    waitForTheRun(*page);
    probe.stop();
    QVERIFY(closedDuringTheRun);
    QVERIFY(prompter.allAnswered());
    QVERIFY(page->isVisible()); // the report is kept
    QCOMPARE(bed.state().databaseName, QStringLiteral("ZT_A"));

    const QStringList lines = reportLines(page->report());
    const QStringList sent = maintenance(bed.toolStatements(before));
    QCOMPARE(sent.last(), QStringLiteral("CHECKPOINT"));
    if (stop) {
        QCOMPARE(lines[0], QStringLiteral("已按用户要求停止."));
        QCOMPARE(lines[1], QString());
        const int rebuilt = lines[2].section(QLatin1Char(' '), 0, 0).toInt();
        QCOMPARE(lines[2], QStringLiteral("%1 个表重建索引成功!").arg(rebuilt));
        QCOMPARE(lines[3], QStringLiteral("0 个表重建索引失败!"));
        QVERIFY(rebuilt >= 1 && rebuilt < 6);
        // Where it stopped: the last table done is the newest line below the totals.
        QCOMPARE(lines[5], QStringLiteral("重建 T%1 表索引成功.").arg(rebuilt));
        QCOMPARE(int(sent.count(QStringLiteral("ALTER INDEX"))), rebuilt);
        QVERIFY(!sent.contains(QStringLiteral("DBCC SHRINKDATABASE")));
        QVERIFY(!sent.contains(QStringLiteral("DBCC CHECKCATALOG")));
    } else {
        QCOMPARE(lines[0], QStringLiteral("数据库结构完整性正常!"));
        QVERIFY(page->report().contains(QStringLiteral("6 个表重建索引成功!")));
        QVERIFY(!page->report().contains(QStringLiteral("已按用户要求停止.")));
    }
    for (const char* name : {"cmdSave2Txt", "cmdPrevious", "cmdComplete", "cmdCancel"})
        QVERIFY2(enabled(*page, name), name);

    // Once the run is over the close box closes the wizard, forgetting the database.
    page->close();
    QVERIFY(!page->isVisible());
    QCOMPARE(page->nextPage(), CheckWizardPage::None);
    QVERIFY(bed.state().databaseName.isEmpty());
    QCOMPARE(bed.shell().panels[1], QStringLiteral("数据库:NULL"));
    QCOMPARE(bed.shell().panels[2], QStringLiteral("当前操作:NULL"));
}

// The production prompter: its question box opens over the running page and closes again.
void RunChecksPageTest::theStopQuestionInARealMessageBox()
{
    CheckWizardTestBed bed;
    QStringList tables;
    for (int i = 1; i <= 6; ++i)
        tables << QStringLiteral("T%1").arg(i);
    bed.createDatabase(QStringLiteral("ZT_A"), tables);
    bed.sandbox().runControl("SANDBOX DELAY N'ALTER INDEX%' 200");
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.state().tableNames = tables;
    bed.state().storeOptions({true, false, 0, false});
    ui::QtPrompter prompter;
    RunChecksPage* page = new RunChecksPage(bed.context(prompter));
    const std::unique_ptr<RunChecksPage> owner(page);
    page->setWindowModality(Qt::NonModal); // the message box is the one modal to wait for
    page->show();

    QString asked;
    auto question = whenModalOpens(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            asked = box->text();
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        },
        kRunTimeoutMs);
    QTimer probe;
    probe.setInterval(20);
    bool closed = false;
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!closed && page->isRunning() &&
            shownText(*page).startsWith(QStringLiteral("重建 T1"))) {
            closed = true;
            page->close();
        }
    });
    probe.start();
    waitForTheRun(*page);
    probe.stop();
    CORVANE_VERIFY_MODAL(question);
    QCOMPARE(asked, kStopQuestion);
    QVERIFY(page->report().startsWith(QStringLiteral("已按用户要求停止.\r\n\r\n")));
    QVERIFY(page->isVisible());
}

void RunChecksPageTest::savingTwiceTheSecondTimeCancelled()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("科目余额")});
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.state().tableNames = {QStringLiteral("科目余额")};
    bed.state().storeOptions({true, false, 0, true});
    ScriptedPrompter prompter;
    const auto page = openPage<RunChecksPage>(bed, prompter);
    waitForTheRun(*page);

    const QString file = bed.home() + QStringLiteral("报告.txt");
    prompter.expectSaveFile(file);
    prompter.expectInformation(QStringLiteral("保存成功!"));
    QTest::mouseClick(control<QPushButton>(page.get(), "cmdSave2Txt"), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().at(0).filter,
             QStringLiteral("*.txt (*.txt);;*.log (*.log);;All (*)"));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    QCOMPARE(bytes, encodeGb18030(page->report()).value()); // GB18030, CR LF, nothing else
    QVERIFY(bytes.contains("\r\n\r\n"));
    QVERIFY(!bytes.contains("\n\n"));

    // Dismissed the second time: nothing written, nothing said.
    QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
    saved.write("kept");
    saved.close();
    prompter.expectSaveFile(std::nullopt);
    QTest::mouseClick(control<QPushButton>(page.get(), "cmdSave2Txt"), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 3);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("kept"));
}

void RunChecksPageTest::aFailedSaveIsTold()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"));
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    ScriptedPrompter prompter;
    const auto page = openPage<RunChecksPage>(bed, prompter);
    waitForTheRun(*page);

    const QString file = bed.home() + QStringLiteral("no such folder/report.txt");
    prompter.expectSaveFile(file);
    prompter.expect({.kind = PromptKind::Message,
                     .icon = ui::PromptIcon::Exclamation,
                     .title = QStringLiteral("错误提示")});
    QTest::mouseClick(control<QPushButton>(page.get(), "cmdSave2Txt"), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    const QString told = prompter.calls().at(1).text;
    QVERIFY2(told.startsWith(QStringLiteral("保存文件 ") + file + QStringLiteral(" 失败:")),
             qPrintable(told));
    QVERIFY(told.size() > (QStringLiteral("保存文件 ") + file + QStringLiteral(" 失败:")).size());
    QVERIFY(!QFile::exists(file));
}

void RunChecksPageTest::howThePageCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("forgets");
    QTest::newRow("cmdComplete") << "cmdComplete" << int(CheckWizardPage::None) << true;
    QTest::newRow("cmdCancel") << "cmdCancel" << int(CheckWizardPage::None) << true;
    QTest::newRow("the close box") << "" << int(CheckWizardPage::None) << true;
    QTest::newRow("cmdPrevious") << "cmdPrevious" << int(CheckWizardPage::ChooseOptions) << false;
}

void RunChecksPageTest::howThePageCloses()
{
    QFETCH(QString, how);
    QFETCH(int, next);
    QFETCH(bool, forgets);
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("A")});
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.state().tableNames = {QStringLiteral("A")};
    bed.state().storeOptions({true, false, 0, true});
    bed.shell().setStatusPanel(2, QStringLiteral("数据库:ZT_A"));
    ScriptedPrompter prompter;
    const auto page = openPage<RunChecksPage>(bed, prompter);
    QCOMPARE(control<QPushButton>(page.get(), "cmdCancel")->text(), QStringLiteral("关闭 (&X)"));
    QCOMPARE(control<QPushButton>(page.get(), "cmdComplete")->text(), QStringLiteral("完成(&C)"));
    waitForTheRun(*page);
    if (how.isEmpty())
        page->close();
    else
        QTest::mouseClick(control<QPushButton>(page.get(), qPrintable(how)), Qt::LeftButton);

    QVERIFY(!page->isVisible());
    QCOMPARE(int(page->nextPage()), next);
    QCOMPARE(bed.state().databaseName.isEmpty(), forgets);
    QCOMPARE(bed.state().tableNames, QStringList{QStringLiteral("A")});
    QVERIFY(bed.state().rebuildIndexes && bed.state().checkIntegrity);
    QCOMPARE(bed.shell().panels[1],
             forgets ? QStringLiteral("数据库:NULL") : QStringLiteral("数据库:ZT_A"));
    QCOMPARE(bed.shell().panels[2],
             forgets ? QStringLiteral("当前操作:NULL") : QStringLiteral("当前操作:数据库查错"));
}

int main(int argc, char** argv)
{
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RunChecksPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_run_checks_page.moc"
