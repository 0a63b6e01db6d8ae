// frmCheckStep2 against a sandbox: the two sorted lists and their counters, the moves, coming
// back from page 3, the tables read once the page is shown, and the error box when the chosen
// database is not there.

#include "check_wizard_test_bed.h"
#include "checkwizard/choose_tables_page.h"
#include "modal_helpers.h"
#include "scripted_prompter.h"
#include "ui/qt_prompter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;
using corvane::ui::CheckWizardPage;
using corvane::ui::ChooseTablesPage;

namespace {

const QString kLongName = QStringLiteral("凭证分录明细表_按会计期间和核算项目汇总的历史数据_2026");

QStringList entries(const QListView* view)
{
    QStringList names;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

QStringList highlighted(const QListView* view)
{
    QStringList names;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        names << index.data().toString();
    names.sort();
    return names;
}

// A click on the entry of that row, with the modifiers of extended selection.
void clickEntry(QListView* view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(index).center());
}

struct TablesPage
{
    TablesPage(CheckWizardTestBed& bed, ui::Prompter& prompter)
        : page(openPage<ChooseTablesPage>(bed, prompter))
    {
        // The page reads its tables from a call its first show queued.
        if (!QTest::qWaitFor([this] { return page->isFilled(); }))
            qWarning("the page did not read its tables");
    }
    QListView* spare() const { return control<QListView>(page.get(), "lstSpare"); }
    QListView* selected() const { return control<QListView>(page.get(), "lstSelected"); }
    QString spareCount() const { return control<QLabel>(page.get(), "lblSpareCount")->text(); }
    QString selectedCount() const
    {
        return control<QLabel>(page.get(), "lblSelectedCount")->text();
    }
    void click(const char* button) const
    {
        QTest::mouseClick(control<QPushButton>(page.get(), button), Qt::LeftButton);
    }

    std::unique_ptr<ChooseTablesPage> page;
};

} // namespace

class ChooseTablesPageTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheTablesSortedAndCounted();
    void movesGoFromListToListAndCount();
    void comingBackFromTheOptionsTheChosenTablesAreChosenAgain();
    void theTablesAreReadOnceThePageIsShown();
    void aDatabaseThatIsNotThereIsAnErrorBox_data();
    void aDatabaseThatIsNotThereIsAnErrorBox();
    void theErrorBoxOpensOverTheShownPage();
    void howThePageEnds_data();
    void howThePageEnds();
};

void ChooseTablesPageTest::opensWithTheTablesSortedAndCounted()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"),
                       {QStringLiteral("voucher"), QStringLiteral("gl.Account"),
                        QStringLiteral("Account"), QStringLiteral("Bank"), kLongName});
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    ScriptedPrompter prompter;
    TablesPage open(bed, prompter);

    QCOMPARE(open.page->objectName(), QStringLiteral("frmCheckStep2"));
    QCOMPARE(open.page->windowTitle(), QStringLiteral("数据库查错向导"));
    QVERIFY(prompter.calls().isEmpty());
    // Sorted whatever the server's order; the Account of each schema is an entry of its own.
    QCOMPARE(entries(open.spare()),
             QStringList({QStringLiteral("Account"), QStringLiteral("Account"),
                          QStringLiteral("Bank"), QStringLiteral("voucher"), kLongName}));
    QVERIFY(entries(open.selected()).isEmpty());
    QCOMPARE(open.spareCount(), QStringLiteral("5"));
    QCOMPARE(open.selectedCount(), QStringLiteral("0"));

    QStringList labels;
    for (const QLabel* label : open.page->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"可用的表:", "选中的表:", "个可选表", "个选中表"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);

    // The move buttons, top to bottom.
    struct Button
    {
        const char* name;
        const char* text;
        const char* tip;
    };
    int lastY = -1;
    for (const Button& b :
         {Button{"cmdSelectAll", ">>", "选择所有表"}, Button{"cmdSelectSingle", ">", "选择单个表"},
          Button{"lstUnSelectSingle", "<", "取消选择单个表"},
          Button{"cmdUnSelectAll", "<<", "取消选择所有表"}}) {
        auto* button = control<QPushButton>(open.page.get(), b.name);
        QCOMPARE(button->text(), QString::fromUtf8(b.text));
        QCOMPARE(button->toolTip(), QString::fromUtf8(b.tip));
        QVERIFY(button->y() > lastY);
        lastY = button->y();
    }
    QCOMPARE(control<QPushButton>(open.page.get(), "Command3")->text(),
             QStringLiteral("关    闭(&X)"));

    // One table on each side, so both lists show a row.
    clickEntry(open.spare(), 0);
    open.click("cmdSelectSingle");
    for (QListView* view : {open.spare(), open.selected()}) {
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Every row is 300 pixels wide: the list scrolls sideways over that much.
        view->resize(200, view->height());
        QApplication::processEvents();
        QVERIFY(view->model()->rowCount() > 0);
        QCOMPARE(view->visualRect(view->model()->index(0, 0)).width(), 300);
        QCOMPARE(view->horizontalScrollBar()->maximum(), 300 - view->viewport()->width());
    }
}

void ChooseTablesPageTest::movesGoFromListToListAndCount()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"),
                       {QStringLiteral("E"), QStringLiteral("D"), QStringLiteral("C"),
                        QStringLiteral("B"), QStringLiteral("A")});
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    ScriptedPrompter prompter;
    TablesPage open(bed, prompter);
    const auto lists = [&]() -> QString {
        return entries(open.spare()).join(QLatin1Char(',')) + QLatin1Char('|') +
               entries(open.selected()).join(QLatin1Char(',')) + QLatin1Char('|') +
               open.spareCount() + QLatin1Char('/') + open.selectedCount();
    };

    open.click("cmdSelectSingle"); // nothing highlighted: nothing moves
    QCOMPARE(lists(), QStringLiteral("A,B,C,D,E||5/0"));

    clickEntry(open.spare(), 1);                      // B
    clickEntry(open.spare(), 3, Qt::ControlModifier); // and D
    open.click("cmdSelectSingle");
    QCOMPARE(lists(), QStringLiteral("A,C,E|B,D|3/2"));
    QVERIFY(highlighted(open.selected()).isEmpty()); // moved entries arrive unhighlighted
    QVERIFY(highlighted(open.spare()).isEmpty());

    clickEntry(open.selected(), 1); // D stays highlighted while everything else arrives
    open.click("cmdSelectAll");
    QCOMPARE(lists(), QStringLiteral("|A,B,C,D,E|0/5"));
    QCOMPARE(highlighted(open.selected()), QStringList({QStringLiteral("D")}));

    clickEntry(open.selected(), 0);                    // A
    clickEntry(open.selected(), 2, Qt::ShiftModifier); // to C
    open.click("lstUnSelectSingle");
    QCOMPARE(lists(), QStringLiteral("A,B,C|D,E|3/2"));

    open.click("cmdUnSelectAll");
    QCOMPARE(lists(), QStringLiteral("A,B,C,D,E||5/0"));
    open.click("cmdUnSelectAll"); // nothing to move: the counters are written all the same
    QCOMPARE(lists(), QStringLiteral("A,B,C,D,E||5/0"));
    QVERIFY(prompter.calls().isEmpty());
}

void ChooseTablesPageTest::comingBackFromTheOptionsTheChosenTablesAreChosenAgain()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"),
                       {QStringLiteral("Account"), QStringLiteral("gl.Account"),
                        QStringLiteral("Bank"), QStringLiteral("Voucher")});
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    // Chosen before: Account (both schemas' tables count) and a table dropped since.
    bed.state().tableNames = {QStringLiteral("Account"), QStringLiteral("Dropped")};
    ScriptedPrompter prompter;
    TablesPage open(bed, prompter);
    QCOMPARE(entries(open.spare()),
             QStringList({QStringLiteral("Bank"), QStringLiteral("Voucher")}));
    QCOMPARE(entries(open.selected()),
             QStringList({QStringLiteral("Account"), QStringLiteral("Dropped")}));
    QCOMPARE(open.spareCount(), QStringLiteral("2"));
    QCOMPARE(open.selectedCount(), QStringLiteral("2"));
}

void ChooseTablesPageTest::theTablesAreReadOnceThePageIsShown()
{
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("Account")});
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    ScriptedPrompter prompter;
    ChooseTablesPage page(bed.context(prompter));
    QTest::qWait(50);
    QVERIFY(!page.isFilled());
    QVERIFY(entries(control<QListView>(&page, "lstSpare")).isEmpty());

    page.show();
    QTRY_VERIFY(page.isFilled());
    QCOMPARE(entries(control<QListView>(&page, "lstSpare")),
             QStringList{QStringLiteral("Account")});
    QCOMPARE(control<QLabel>(&page, "lblSpareCount")->text(), QStringLiteral("1"));
    QVERIFY(prompter.calls().isEmpty());
}

void ChooseTablesPageTest::aDatabaseThatIsNotThereIsAnErrorBox_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("another case") << QStringLiteral("zt_a") << QString()
                                  << QStringLiteral("数据库 zt_a 在数据库服务器中不存在!");
    QTest::newRow("dropped after page 1")
        << QStringLiteral("ZT_GONE") << QString()
        << QStringLiteral("数据库 ZT_GONE 在数据库服务器中不存在!");
    QTest::newRow("the tables cannot be read")
        << QStringLiteral("ZT_A")
        << QStringLiteral("SANDBOX FAIL NEXT N'%sys.tables%' ERROR 4060 MESSAGE N'Cannot open "
                          "database \"ZT_A\" requested by the login.'")
        << QStringLiteral("[FreeTDS][SQL Server]Cannot open database \"ZT_A\" requested by the "
                          "login.4060");
}

void ChooseTablesPageTest::aDatabaseThatIsNotThereIsAnErrorBox()
{
    QFETCH(QString, database);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"), {QStringLiteral("Account")});
    if (!fault.isEmpty())
        bed.sandbox().runControl(utf8(fault));
    bed.state().databaseName = database;
    bed.state().tableNames = {QStringLiteral("Account")}; // coming back: still nothing listed
    ScriptedPrompter prompter;
    prompter.expectError(message);
    TablesPage open(bed, prompter);
    QVERIFY(prompter.allAnswered());
    QVERIFY(open.page->isVisible());
    QVERIFY(entries(open.spare()).isEmpty());
    QVERIFY(entries(open.selected()).isEmpty());
    QCOMPARE(open.spareCount(), QStringLiteral("0"));
    QCOMPARE(open.selectedCount(), QStringLiteral("0"));
    open.click("cmdSelectAll"); // the buttons work on what the lists hold
    QCOMPARE(open.spareCount(), QStringLiteral("0"));
    open.click("cmdNext");
    QCOMPARE(open.page->nextPage(), CheckWizardPage::ChooseOptions);
    QVERIFY(bed.state().tableNames.isEmpty());
}

void ChooseTablesPageTest::theErrorBoxOpensOverTheShownPage()
{
    // Qt's own box: its parent is the page, on screen when the box opens, so the box stands in
    // the middle of the page.
    CheckWizardTestBed bed;
    bed.state().databaseName = QStringLiteral("ZT003");
    QWidget* parent = nullptr;
    bool parentShown = false;
    QString text;
    QPoint boxCentre;
    QPoint pageCentre;
    auto box = whenModalOfClass("QMessageBox", [&](QWidget* modal) {
        auto* shown = qobject_cast<QMessageBox*>(modal);
        QVERIFY(shown);
        text = shown->text();
        parent = shown->parentWidget();
        QVERIFY(parent);
        parentShown = parent->isVisible();
        boxCentre = shown->frameGeometry().center();
        pageCentre = parent->frameGeometry().center();
        shown->button(QMessageBox::Ok)->click();
    });
    ui::QtPrompter prompter;
    ChooseTablesPage page(bed.context(prompter));
    page.show();
    QTRY_VERIFY(page.isFilled());
    CORVANE_VERIFY_MODAL(box);
    QCOMPARE(text, QStringLiteral("数据库 ZT003 在数据库服务器中不存在!"));
    QCOMPARE(parent, &page);
    QVERIFY(parentShown);
    QVERIFY2((boxCentre - pageCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centred at %1,%2, page at %3,%4")
                            .arg(boxCentre.x())
                            .arg(boxCentre.y())
                            .arg(pageCentre.x())
                            .arg(pageCentre.y())));
    QVERIFY(page.isVisible());
}

void ChooseTablesPageTest::howThePageEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("next");
    QTest::addColumn<QStringList>("tableNames");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("databasePanel");
    const QStringList chosen{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("C")};
    const QStringList before{QStringLiteral("Z")};
    QTest::newRow("cmdNext stores the chosen list in its order")
        << "cmdNext" << int(CheckWizardPage::ChooseOptions) << chosen << "ZT_A"
        << "数据库:ZT_A";
    QTest::newRow("cmdPrevious stores nothing")
        << "cmdPrevious" << int(CheckWizardPage::ChooseDatabase) << before << "ZT_A"
        << "数据库:ZT_A";
    QTest::newRow("Command3 forgets the database")
        << "Command3" << int(CheckWizardPage::None) << before << ""
        << "数据库:NULL";
    QTest::newRow("the close box only closes")
        << "" << int(CheckWizardPage::None) << before << "ZT_A"
        << "数据库:ZT_A";
}

void ChooseTablesPageTest::howThePageEnds()
{
    QFETCH(QString, how);
    QFETCH(int, next);
    QFETCH(QStringList, tableNames);
    QFETCH(QString, database);
    QFETCH(QString, databasePanel);
    CheckWizardTestBed bed;
    bed.createDatabase(QStringLiteral("ZT_A"),
                       {QStringLiteral("C"), QStringLiteral("b"), QStringLiteral("A")});
    bed.state().chooseDatabase(QStringLiteral("ZT_A"));
    bed.shell().setStatusPanel(2, QStringLiteral("数据库:ZT_A"));
    ScriptedPrompter prompter;
    TablesPage open(bed, prompter);
    open.click("cmdSelectAll");
    bed.state().tableNames = {QStringLiteral("Z")}; // what the state held before the click
    if (how.isEmpty())
        open.page->close();
    else
        open.click(qPrintable(how));
    QVERIFY(!open.page->isVisible());
    QCOMPARE(int(open.page->nextPage()), next);
    QCOMPARE(bed.state().tableNames, tableNames);
    QCOMPARE(bed.state().databaseName, database);
    QCOMPARE(bed.shell().panels[1], databasePanel);
    QCOMPARE(bed.shell().panels[2], how == QStringLiteral("Command3")
                                        ? QStringLiteral("当前操作:NULL")
                                        : QStringLiteral("当前操作:数据库查错"));
}

int main(int argc, char** argv)
{
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ChooseTablesPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_choose_tables_page.moc"
