// The whole wizard: opened from the main window's command, page after page, each closing before
// the next opens; back and on again with a fresh report; the database kept by a close box; one
// size and place for all four pages.

#include "app/command_table.h"
#include "app/main_window.h"
#include "check_wizard_test_bed.h"
#include "checkwizard/check_wizard.h"
#include "checkwizard/choose_tables_page.h"
#include "checkwizard/run_checks_page.h"
#include "modal_helpers.h"
#include "scripted_prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Runs the steps on page 2 once it has read its tables, polling without blocking: the steps may
// be called from inside the event loop of that read, which must go on to its end.
void whenFilled(const QPointer<QWidget>& page, const std::function<void(QWidget*)>& steps)
{
    if (!page)
        return;
    if (!qobject_cast<ui::ChooseTablesPage*>(page.data())->isFilled()) {
        QTimer::singleShot(5, page.data(), [page, steps] { whenFilled(page, steps); });
        return;
    }
    steps(page.data());
}

// The steps for the pages still to come, armed one after another.
class PageScripts
{
public:
    void on(const char* page, std::function<void(QWidget*)> steps)
    {
        m_scripts.emplace_back(
            new ModalScript(whenModalNamed(QLatin1String(page), std::move(steps), 60000)));
        m_names << QLatin1String(page);
    }
    // Page 2 reads its tables from a call its first show queues: its steps wait for that read.
    void onTablesPage(std::function<void(QWidget*)> steps)
    {
        on("frmCheckStep2", [steps = std::move(steps)](QWidget* page) { whenFilled(page, steps); });
    }
    QString failures()
    {
        QStringList failed;
        for (size_t i = 0; i < m_scripts.size(); ++i) {
            const QString failure = m_scripts[i]->failure();
            if (!failure.isEmpty())
                failed << m_names[qsizetype(i)] + QStringLiteral(": ") + failure;
        }
        return failed.join(QLatin1Char('\n'));
    }

private:
    std::vector<std::unique_ptr<ModalScript>> m_scripts;
    QStringList m_names;
};

void click(QWidget* page, const char* name)
{
    QTest::mouseClick(control<QAbstractButton>(page, name), Qt::LeftButton);
}

void check(QWidget* page, const char* name, bool checked)
{
    control<QCheckBox>(page, name)->setChecked(checked);
}

void chooseDatabase(QWidget* page, const QString& name)
{
    auto* list = control<QComboBox>(page, "cboDatabaseList");
    list->setCurrentIndex(list->findText(name));
}

QString report(QWidget* page)
{
    auto* run = qobject_cast<ui::RunChecksPage*>(page);
    if (run == nullptr)
        return {};
    if (!QTest::qWaitFor([run] { return run->hasRun(); }, 60000))
        QTest::qFail("the run did not end", __FILE__, __LINE__);
    return run->report();
}

int rows(QWidget* page, const char* list)
{
    return control<QListView>(page, list)->model()->rowCount();
}

} // namespace

class CheckWizardTest : public QObject
{
    Q_OBJECT

private slots:
    void fromTheMainWindowsCommandToTheReport();
    void backToTheOptionsAndOnAgainMakesAFreshReport();
    void aCloseBoxKeepsTheDatabaseForTheNextOpening();
    void everyPageHasTheFirstPagesSizeAndPlace();
};

void CheckWizardTest::fromTheMainWindowsCommandToTheReport()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("A"), QStringLiteral("B")});
    ScriptedPrompter prompter;
    ui::MainWindow window(bed.session(), prompter, {}, [] { return kCheckTime; },
                          {.checkWizardStart = std::chrono::milliseconds(10)});
    window.enableServerCommands();
    window.show();

    QStringList seen;
    QString finished;
    PageScripts pages;
    pages.on("frmCheckStep1", [&](QWidget* page) {
        seen << page->objectName();
        QCOMPARE(page->parentWidget(), &window);
        QCOMPARE(window.statusPanelText(3), QStringLiteral("当前操作:数据库查错"));
        chooseDatabase(page, QStringLiteral("ZT_A"));
        click(page, "cmdNext");
    });
    pages.onTablesPage([&](QWidget* page) {
        seen << page->objectName();
        QCOMPARE(window.statusPanelText(2), QStringLiteral("数据库:ZT_A"));
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("frmCheckStep1")));
        click(page, "cmdSelectAll");
        click(page, "cmdNext");
    });
    pages.on("frmCheckStep3", [&](QWidget* page) {
        seen << page->objectName();
        check(page, "chkReindex", true);
        check(page, "chkCatalog", true);
        click(page, "cmdNext");
    });
    pages.on("frmCheckStep4", [&](QWidget* page) {
        seen << page->objectName();
        QCOMPARE(page->parentWidget(), &window);
        finished = report(page);
        click(page, "cmdComplete");
    });
    window.menuAction(ui::Command::Dbcc)->trigger();
    const QString failures = pages.failures();
    QVERIFY2(failures.isEmpty(), qPrintable(failures));

    QCOMPARE(seen, QStringList({QStringLiteral("frmCheckStep1"), QStringLiteral("frmCheckStep2"),
                                QStringLiteral("frmCheckStep3"), QStringLiteral("frmCheckStep4")}));
    QVERIFY2(
        finished.startsWith(QStringLiteral("数据库结构完整性正常!\r\n\r\n2 个表重建索引成功!")),
        qPrintable(finished));
    QCOMPARE(window.statusPanelText(2), QStringLiteral("数据库:NULL"));
    QCOMPARE(window.statusPanelText(3), QStringLiteral("当前操作:NULL"));
    QVERIFY(prompter.calls().isEmpty());
}

void CheckWizardTest::backToTheOptionsAndOnAgainMakesAFreshReport()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("A"), QStringLiteral("B")});
    ScriptedPrompter prompter;
    const ui::DialogContext context = bed.context(prompter);

    QString firstReport;
    QString secondReport;
    int tablesShownAgain = -1;
    PageScripts pages;
    pages.on("frmCheckStep1", [&](QWidget* page) {
        chooseDatabase(page, QStringLiteral("ZT_A"));
        click(page, "cmdNext");
    });
    pages.onTablesPage([&](QWidget* page) {
        click(page, "cmdSelectAll");
        click(page, "cmdNext");
    });
    pages.on("frmCheckStep3", [&](QWidget* page) {
        check(page, "chkReindex", true);
        click(page, "cmdNext");
    });
    pages.on("frmCheckStep4", [&](QWidget* page) {
        firstReport = report(page);
        // Back to the options: they are shown as stored; back once more to the tables.
        pages.on("frmCheckStep3", [&](QWidget* options) {
            QVERIFY(control<QCheckBox>(options, "chkReindex")->isChecked());
            pages.onTablesPage([&](QWidget* tables) {
                tablesShownAgain = rows(tables, "lstSelected");
                pages.on("frmCheckStep3", [&](QWidget* again) {
                    check(again, "chkReindex", false);
                    check(again, "chkCatalog", true);
                    pages.on("frmCheckStep4", [&](QWidget* run) {
                        secondReport = report(run);
                        click(run, "cmdCancel");
                    });
                    click(again, "cmdNext");
                });
                click(tables, "cmdNext");
            });
            click(options, "cmdPrevious");
        });
        click(page, "cmdPrevious");
    });
    ui::runCheckWizard(context);
    const QString failures = pages.failures();
    QVERIFY2(failures.isEmpty(), qPrintable(failures));

    QVERIFY2(firstReport.startsWith(QStringLiteral("2 个表重建索引成功!")),
             qPrintable(firstReport));
    QCOMPARE(tablesShownAgain, 2);
    const QString header =
        checkReportHeader(bed.session().serverName(), QStringLiteral("ZT_A"), kCheckTime);
    QCOMPARE(secondReport, QStringLiteral("数据库结构完整性正常!\r\n\r\n") + header);
    QVERIFY(bed.state().databaseName.isEmpty());
}

void CheckWizardTest::aCloseBoxKeepsTheDatabaseForTheNextOpening()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"));
    ScriptedPrompter prompter;
    const ui::DialogContext context = bed.context(prompter);

    {
        PageScripts pages;
        pages.on("frmCheckStep1", [&](QWidget* page) {
            chooseDatabase(page, QStringLiteral("ZT_A"));
            click(page, "cmdNext");
        });
        pages.onTablesPage([&](QWidget* page) { page->close(); });
        ui::runCheckWizard(context);
        const QString failures = pages.failures();
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }
    QCOMPARE(bed.state().databaseName, QStringLiteral("ZT_A"));
    QCOMPARE(bed.shell().panels[1], QStringLiteral("数据库:ZT_A"));

    QString preselected;
    {
        PageScripts pages;
        pages.on("frmCheckStep1", [&](QWidget* page) {
            preselected = control<QComboBox>(page, "cboDatabaseList")->currentText();
            click(page, "cmdCancel");
        });
        ui::runCheckWizard(context);
        const QString failures = pages.failures();
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }
    QCOMPARE(preselected, QStringLiteral("ZT_A"));
    QVERIFY(bed.state().databaseName.isEmpty());
    QCOMPARE(bed.shell().panels[1], QStringLiteral("数据库:NULL"));
    QCOMPARE(bed.shell().panels[2], QStringLiteral("当前操作:NULL"));
}

void CheckWizardTest::everyPageHasTheFirstPagesSizeAndPlace()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("A"), QStringLiteral("B")});
    ScriptedPrompter prompter;
    const ui::DialogContext context = bed.context(prompter);

    QStringList seen;
    std::vector<QRect> places;
    QStringList cramped; // pages whose controls want more room than the common size
    const auto note = [&](QWidget* page) {
        seen << page->objectName();
        places.push_back(page->geometry());
        const auto* area = control<QWidget>(page, "pageArea");
        const QSize wanted = area->layout()->minimumSize();
        if (wanted.width() > area->width() || wanted.height() > area->height())
            cramped << page->objectName();
    };
    PageScripts pages;
    pages.on("frmCheckStep1", [&](QWidget* page) {
        // Moved by the user: the next pages open where it is.
        const QPoint moved = page->pos() + QPoint(37, 23);
        page->move(moved);
        QTRY_COMPARE(page->pos(), moved);
        note(page);
        chooseDatabase(page, QStringLiteral("ZT_A"));
        click(page, "cmdNext");
    });
    pages.onTablesPage([&](QWidget* page) {
        note(page);
        click(page, "cmdSelectAll");
        click(page, "cmdNext");
    });
    pages.on("frmCheckStep3", [&](QWidget* page) {
        note(page);
        click(page, "cmdNext");
    });
    pages.on("frmCheckStep4", [&](QWidget* page) {
        note(page);
        report(page);
        click(page, "cmdCancel");
    });
    ui::runCheckWizard(context);
    const QString failures = pages.failures();
    QVERIFY2(failures.isEmpty(), qPrintable(failures));

    QCOMPARE(seen.size(), 4);
    for (size_t i = 1; i < places.size(); ++i)
        QVERIFY2(places[i] == places[0],
                 qPrintable(seen[qsizetype(i)] +
                            QStringLiteral(" at %1,%2 %3x%4, the first at %5,%6 %7x%8")
                                .arg(places[i].x())
                                .arg(places[i].y())
                                .arg(places[i].width())
                                .arg(places[i].height())
                                .arg(places[0].x())
                                .arg(places[0].y())
                                .arg(places[0].width())
                                .arg(places[0].height())));
    QVERIFY2(cramped.isEmpty(), qPrintable(cramped.join(QLatin1Char(' '))));
}

int main(int argc, char** argv)
{
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CheckWizardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_check_wizard.moc"
