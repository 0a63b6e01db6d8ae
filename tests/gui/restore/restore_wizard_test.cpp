// The restore wizard's pages against a sandbox server, with scripted answers to every prompt.

#include "app/command_table.h"
#include "app/main_window.h"
#include "core/text/product_texts.h"
#include "modal_helpers.h"
#include "restore/backup_log_model.h"
#include "restore/option_labels.h"
#include "restore/restore_from_file_page.h"
#include "restore/restore_from_log_page.h"
#include "restore/restore_wizard.h"
#include "restore_test_bed.h"
#include "scripted_prompter.h"
#include "ui/elide_middle_delegate.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace corvane;
using namespace corvane::testing;
using corvane::ui::PromptIcon;

namespace {

const QString kZt1 = QStringLiteral("ZT001");
const QString kZt2 = QStringLiteral("ZT002");
const QString kName1 = QStringLiteral("北京总公司");
const QString kName2 = QStringLiteral("上海分公司");
const QDateTime kJuly5(QDate(2002, 7, 5), QTime(9, 30, 0));
const QDateTime kJuly6(QDate(2002, 7, 6), QTime(18, 0, 0));

template <class W> W* control(QWidget* page, const char* name)
{
    W* widget = page->findChild<W*>(QLatin1String(name));
    if (!widget)
        QTest::qFail(name, __FILE__, __LINE__);
    return widget;
}

// A restore page shown and active, once it has read what its file holds.
template <class Page> struct OpenPage : ShownDialog<Page>
{
    OpenPage(RestoreTestBed& bed, ScriptedPrompter& prompter) : ShownDialog<Page>(bed, prompter)
    {
        settle();
    }
    // Waits until the page has read what the file holds.
    void settle() const
    {
        if (!QTest::qWaitFor([this] { return this->dialog->contentsSettled(); }, 10000))
            QTest::qFail("the page kept reading the file", __FILE__, __LINE__);
    }
    template <class W> W* get(const char* name) const { return this->template control<W>(name); }
    QPushButton* restoreButton() const { return get<QPushButton>("cmdRestore"); }
    QRadioButton* over() const { return get<QRadioButton>("Option1"); }
    QRadioButton* asNew() const { return get<QRadioButton>("Option2"); }
    QLineEdit* newName() const { return get<QLineEdit>("txtNewZTName"); }
    QLineEdit* newDatabase() const { return get<QLineEdit>("txtNewDBName"); }
    QTreeWidget* sets() const { return get<QTreeWidget>("lstBackupSets"); }
    QTreeWidget* files() const { return get<QTreeWidget>("lstBackupFiles"); }
    void clickRestore() const { QTest::mouseClick(restoreButton(), Qt::LeftButton); }
};

using LogPage = OpenPage<ui::RestoreFromLogPage>;
using FilePage = OpenPage<ui::RestoreFromFilePage>;

struct BusyState
{
    bool buttonEnabled = false;
    bool hourglass = false;
    bool operator==(const BusyState&) const = default;
};

BusyState busyState(QPushButton* button)
{
    const QCursor* cursor = QApplication::overrideCursor();
    return {button->isEnabled(), cursor && cursor->shape() == Qt::WaitCursor};
}

// The log page's question; restoring over, one line more names what a Yes overwrites.
QString questionText(const QString& date, const QString& file, const QString& accountSet = {},
                     const QString& database = {})
{
    QString text = QStringLiteral("你确定从 ") + date + QStringLiteral("\r\n备份的文件 ") + file +
                   QStringLiteral("\r\n中恢复账套吗?");
    if (!accountSet.isEmpty())
        text += QStringLiteral("\r\n将被覆盖的账套: ") + accountSet + QStringLiteral(" (数据库 ") +
                database + QLatin1Char(')');
    return text;
}

} // namespace

class RestoreWizardTest : public QObject
{
    Q_OBJECT

private slots:
    // frmRestoreDB1
    void sourcePageLeadsToTheChosenPage_data();
    void sourcePageLeadsToTheChosenPage();
    void restoreFromTheMainWindowMenu();
    // frmRestoreDB2_1
    void logPageShowsTheNewestRowFirst();
    void emptyLogDisablesRestore();
    void logPageNamesAreCheckedBeforeTheFileTest_data();
    void logPageNamesAreCheckedBeforeTheFileTest();
    void deletedBackupFileIsNamedAndNothingAsked();
    void answeringNoChangesNothing();
    void loggedDatabaseGoneIsWarned();
    void logRowWithoutADatabaseIsWarnedAsGone();
    void secondRowOfAFileRestoresTheSecondSetWithASafetyBackup();
    void logRowWhoseSetIsOfAnotherDatabaseRestoresNothing();
    void logPageRestoresAsNewAccountSet();
    // frmRestoreDB2_2
    void filePageOpensWithTheRegistryAndItsKeyboardOrder();
    void filePageChecksInOrder_data();
    void filePageChecksInOrder();
    void optionsGreyTheLabelsAndKeepTheInputs();
    void pickerFillsThePathAndCancelLeavesIt();
    void twoAccountSetsOfOneNameRestoreTheChosenOne();
    void backupOfAnotherDatabaseIsAsked_data();
    void backupOfAnotherDatabaseIsAsked();
    void fileWithSeveralSetsLetsTheSetBeChosen();
    void newNameTakenUnderTheServersComparison();
    void restoreAsNewFromANonTemplateBackup();
    void serverErrorMidRestore();
    void fileThatIsNoBackupIsSaidBeforeAnything();
    void failedSafetyBackupAsksBeforeRestoringWithoutIt();
    void missingSafetyFolderIsSaidAndAnotherCanBePicked();
    void unusableLogIsAskedBeforeTheSafetyBackup();
    void databaseInUseOffer_data();
    void databaseInUseOffer();
    void leftSingleUserIsOfferedBackToMultiUser_data();
    void leftSingleUserIsOfferedBackToMultiUser();
    void whileRestoringThePageIsBusy();
    void proveRestoresTheFileUnderATemporaryNameOnly();
};

void RestoreWizardTest::sourcePageLeadsToTheChosenPage_data()
{
    QTest::addColumn<int>("choice"); // 0 untouched, 2 Option2, -1 Esc
    QTest::addColumn<QString>("second");
    QTest::newRow("next without touching the options") << 0 << "frmRestoreDB2_1";
    QTest::newRow("disk file") << 2 << "frmRestoreDB2_2";
    QTest::newRow("Esc closes") << -1 << QString();
}

void RestoreWizardTest::sourcePageLeadsToTheChosenPage()
{
    QFETCH(int, choice);
    QFETCH(QString, second);
    RestoreTestBed bed;
    ScriptedPrompter prompter;
    bool sawFirst = false;
    QString secondSeen;
    bool firstGone = false;
    bool noOwner = false;
    auto second_ = whenModalOpens([&](QWidget* modal) {
        if (modal->objectName() == QStringLiteral("frmRestoreDB1")) {
            sawFirst = true;
            QCOMPARE(modal->windowTitle(), QStringLiteral("恢复数据库"));
            auto* option1 = control<QRadioButton>(modal, "Option1");
            QVERIFY(option1->isChecked());
            QCOMPARE(option1->text(), QStringLiteral("从备份日志中选择备份文件进行恢复"));
            QCOMPARE(control<QRadioButton>(modal, "Option2")->text(),
                     QStringLiteral("选择一个磁盘文件进行恢复"));
            QCOMPARE(control<QPushButton>(modal, "cmdNext")->text(), QStringLiteral("下一步>>"));
            QCOMPARE(control<QPushButton>(modal, "cmdCancel")->text(), QStringLiteral("关闭(&X)"));
            if (choice == 2)
                control<QRadioButton>(modal, "Option2")->setChecked(true);
            if (choice < 0) {
                QTest::keyClick(modal, Qt::Key_Escape);
                return;
            }
            // What follows the first page is caught after it has gone.
            auto* detector = new QTimer(qApp);
            connect(detector, &QTimer::timeout, qApp, [&, detector] {
                QWidget* now = QApplication::activeModalWidget();
                if (now == nullptr || now->objectName() == QStringLiteral("frmRestoreDB1"))
                    return;
                detector->deleteLater();
                secondSeen = now->objectName();
                firstGone = qApp->findChild<QWidget*>(QStringLiteral("frmRestoreDB1")) == nullptr;
                for (QWidget* top : QApplication::topLevelWidgets())
                    firstGone = firstGone && top->objectName() != QStringLiteral("frmRestoreDB1");
                noOwner = now->parentWidget() == nullptr;
                QTest::mouseClick(control<QPushButton>(now, "cmdCancel"), Qt::LeftButton);
            });
            detector->start(20);
            QTest::mouseClick(control<QPushButton>(modal, "cmdNext"), Qt::LeftButton);
        }
    });
    ui::runRestoreWizard(bed.context(prompter));
    CORVANE_VERIFY_MODAL(second_);
    QVERIFY(sawFirst);
    QCOMPARE(secondSeen, second);
    if (!second.isEmpty()) {
        QVERIFY(firstGone);
        QVERIFY(noOwner);
    }
    QVERIFY(prompter.calls().isEmpty());
}

void RestoreWizardTest::restoreFromTheMainWindowMenu()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    ui::MainWindow mainWindow(bed.session(), prompter);
    mainWindow.enableServerCommands();
    mainWindow.show();
    bool sawFile = false;
    auto first = whenModalNamed(QStringLiteral("frmRestoreDB1"), [&](QWidget* modal) {
        QCOMPARE(modal->parentWidget(), &mainWindow);
        QCOMPARE(mainWindow.statusPanelText(3), QStringLiteral("当前操作:恢复数据库"));
        control<QRadioButton>(modal, "Option2")->setChecked(true);
        QTest::mouseClick(control<QPushButton>(modal, "cmdNext"), Qt::LeftButton);
    });
    auto secondPage = whenModalNamed(QStringLiteral("frmRestoreDB2_2"), [&](QWidget* modal) {
        sawFile = true;
        QCOMPARE(control<QComboBox>(modal, "cboDatabaseList")->count(), 1);
        QTest::mouseClick(control<QPushButton>(modal, "cmdCancel"), Qt::LeftButton);
    });
    mainWindow.menuAction(ui::Command::Restore)->trigger();
    CORVANE_VERIFY_MODAL(first);
    CORVANE_VERIFY_MODAL(secondPage);
    QVERIFY(sawFile);
}

void RestoreWizardTest::logPageShowsTheNewestRowFirst()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}, {kZt2, kName2}});
    const QString older = bed.backUp(kZt2, QStringLiteral("older.bak"));
    const QString newer = bed.backUp(kZt1, QStringLiteral("newer.bak"));
    bed.logBackup(older, kName2, kZt2, 1, kJuly6);
    bed.logBackup(newer, kName1, kZt1, 1, kJuly5);
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);

    auto* grid = open.get<QTableView>("DataGrid1");
    QCOMPARE(open.dialog->objectName(), QStringLiteral("frmRestoreDB2_1"));
    QCOMPARE(open.dialog->windowTitle(), QStringLiteral("恢复数据库"));
    QCOMPARE(open.get<QLabel>("Label3")->text(), QStringLiteral("备份日志"));
    const QStringList headers{QStringLiteral("备份时间"), QStringLiteral("备份文件"),
                              QStringLiteral("账套"),     QStringLiteral("数据库名"),
                              QStringLiteral("操作员"),   QStringLiteral("ID")};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->currentIndex().row(), 0);
    const auto cell = [&](int row, int column) {
        return grid->model()->index(row, column).data().toString();
    };
    QCOMPARE(cell(0, 0), QStringLiteral("2002-7-5")); // the highest id first, whatever its date
    QCOMPARE(cell(0, 1), newer);
    QCOMPARE(cell(0, 2), kName1);
    QCOMPARE(cell(0, 3), kZt1);
    QCOMPARE(cell(0, 4), QStringLiteral("sa"));
    QCOMPARE(cell(0, 5), QStringLiteral("2"));
    QCOMPARE(cell(1, 1), older);
    // A long path is cut in the middle, where the time stamp of the file name stays in view; the
    // whole of it is the tooltip. Likewise the paths of the files the set holds.
    QVERIFY(qobject_cast<ui::ElideMiddleDelegate*>(grid->itemDelegateForColumn(1)));
    QCOMPARE(grid->model()->index(0, 1).data(Qt::ToolTipRole).toString(), newer);
    QVERIFY(qobject_cast<ui::ElideMiddleDelegate*>(open.files()->itemDelegateForColumn(2)));
    QCOMPARE(open.files()->topLevelItem(0)->toolTip(2), open.files()->topLevelItem(0)->text(2));
    QCOMPARE(open.restoreButton()->text(), QStringLiteral("恢    复(&R)"));
    QCOMPARE(open.get<QPushButton>("cmdCancel")->text(), QStringLiteral("关    闭(&X)"));
    QVERIFY(open.over()->isChecked());
    QVERIFY(!open.newName()->isEnabled());
    QVERIFY(!open.newDatabase()->isEnabled());
    QVERIFY(ui::isLabelGreyed(open.get<QLabel>("Label2")));
    QVERIFY(ui::isLabelGreyed(open.get<QLabel>("Label5")));
    // What the current row's file holds, under the inputs.
    QCOMPARE(open.sets()->topLevelItemCount(), 1);
    QCOMPARE(open.sets()->topLevelItem(0)->text(1), kZt1);
    QCOMPARE(open.files()->topLevelItemCount(), 2);

    // Pressing restore at once asks about that backup.
    prompter.expectQuestion(questionText(QStringLiteral("2002-7-5"), newer, kName1, kZt1), false);
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QVERIFY(prompter.calls().size() == 1);
}

void RestoreWizardTest::emptyLogDisablesRestore()
{
    RestoreTestBed bed;
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    QCOMPARE(open.get<QTableView>("DataGrid1")->model()->rowCount(), 0);
    QVERIFY(!open.restoreButton()->isEnabled());
    QVERIFY(prompter.calls().isEmpty());
}

void RestoreWizardTest::logPageNamesAreCheckedBeforeTheFileTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("account-set name first") << " "
                                            << ""
                                            << "请输入新建账套名"
                                            << "txtNewZTName";
    QTest::newRow("then the database name") << "新"
                                            << "  "
                                            << "请输入新建账套数据库名"
                                            << "txtNewDBName";
}

void RestoreWizardTest::logPageNamesAreCheckedBeforeTheFileTest()
{
    QFETCH(QString, name);
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    RestoreTestBed bed;
    bed.logBackup(bed.backupFolder() + QStringLiteral("gone.bak"), kName1, kZt1, 1, kJuly5);
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    open.asNew()->setChecked(true);
    QCOMPARE(open.dialog->focusWidget(), open.newName());
    QVERIFY(!ui::isLabelGreyed(open.get<QLabel>("Label2")));
    open.newName()->setText(name);
    open.newDatabase()->setText(database);
    prompter.expectInformation(message);
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 1);
    QCOMPARE(open.dialog->focusWidget()->objectName(), focus);
}

void RestoreWizardTest::deletedBackupFileIsNamedAndNothingAsked()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString file = bed.backUp(kZt1, QStringLiteral("moved.bak"));
    bed.logBackup(file, kName1, kZt1, 1, kJuly5);
    QVERIFY(QFile::remove(file));
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    QCOMPARE(open.sets()->topLevelItemCount(), 0);
    prompter.expectInformation(QStringLiteral("备份文件 ") + file +
                               QStringLiteral(" 不存在,不能进行数据库恢复!"));
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 1);
    QCOMPARE(bed.restoreStatements(), 0);
}

void RestoreWizardTest::answeringNoChangesNothing()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.markDatabase(kZt1, 2);
    bed.logBackup(file, kName1, kZt1, 1, kJuly5);
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    prompter.expectQuestion(questionText(QStringLiteral("2002-7-5"), file, kName1, kZt1), false);
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(kZt1), 2);
    QCOMPARE(bed.restoreStatements(), 0);
    QCOMPARE(bed.logRows().size(), size_t(1)); // no safety backup either
}

void RestoreWizardTest::loggedDatabaseGoneIsWarned()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.logBackup(file, kName1, kZt1, 1, kJuly5);
    bed.run(QStringLiteral("DROP DATABASE [ZT001]"));
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    prompter.expectError(QStringLiteral("错误：原账套 北京总公司 实际在数据库服务器中不存在!"));
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.restoreStatements(), 0);
}

// An old or damaged row naming no database: the page has no account-set field to point at, so
// the row's target is said not to be on the server, after the file test and before any question.
void RestoreWizardTest::logRowWithoutADatabaseIsWarnedAsGone()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.logBackup(file, kName1, QString(), 1, kJuly5);
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    prompter.expectError(QStringLiteral("错误：原账套 北京总公司 实际在数据库服务器中不存在!"));
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.restoreStatements(), 0);
}

void RestoreWizardTest::secondRowOfAFileRestoresTheSecondSetWithASafetyBackup()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.run(QStringLiteral("DELETE FROM ZTDB")); // restored over even when no longer registered
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("two.bak"));
    bed.logBackup(file, kName1, kZt1, 1, kJuly5);
    bed.markDatabase(kZt1, 2);
    bed.backUp(kZt1, QStringLiteral("two.bak"));
    bed.logBackup(file, kName1, kZt1, 2, kJuly6);
    bed.markDatabase(kZt1, 3);
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    QCOMPARE(open.sets()->topLevelItemCount(), 2);

    // The first row is the newer backup, the second set; pick the older row instead.
    auto* grid = open.get<QTableView>("DataGrid1");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    open.settle();
    prompter.expectQuestion(questionText(QStringLiteral("2002-7-5"), file, kName1, kZt1), true);
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Information,
                     .title = QStringLiteral("信息提示")});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(kZt1), 1);
    const QString safety =
        bed.backupFolder() + QStringLiteral("ZT001_before_restore_0305080709_%1.bak")
                                 .arg(QCoreApplication::applicationPid());
    QCOMPARE(prompter.calls().last().text,
             QStringLiteral("恢复账套成功!\r\n恢复前的数据库已经备份到 ") + safety);
    QVERIFY(QFile::exists(safety));
    const auto rows = bed.logRows();
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].filePath, safety); // logged like any backup
    QCOMPARE(rows[0].databaseName, kZt1);
    QCOMPARE(grid->currentIndex().row(), 1); // the grid is not refreshed
    QCOMPARE(grid->model()->rowCount(), 2);

    // The first row restores the second set.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    open.settle();
    prompter.expectQuestion(questionText(QStringLiteral("2002-7-6"), file, kName1, kZt1), true);
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(kZt1), 2);
}

void RestoreWizardTest::logRowWhoseSetIsOfAnotherDatabaseRestoresNothing()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}, {kZt2, kName2}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt2, QStringLiteral("mixed.bak"));
    bed.logBackup(file, kName1, kZt1, 1, kJuly5); // the row says ZT001, the set is ZT002's
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    prompter.expectError(
        QStringLiteral("所选的备份集是数据库 ZT002 的备份, 不是数据库 ZT001 的备份, 没有恢复!"));
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(kZt1), 1);
    QCOMPARE(bed.restoreStatements(), 0);
}

void RestoreWizardTest::logPageRestoresAsNewAccountSet()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 7);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.logBackup(file, kName1, kZt1, 1, kJuly5);
    ScriptedPrompter prompter;
    LogPage open(bed, prompter);
    open.asNew()->setChecked(true);
    open.newName()->setText(QStringLiteral("  新公司 "));
    open.newDatabase()->setText(QStringLiteral(" ZT009 "));
    prompter.expectQuestion(questionText(QStringLiteral("2002-7-5"), file), true);
    prompter.expectInformation(QStringLiteral("新建账套 新公司 成功"));
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(QStringLiteral("ZT009")), 7);
    QCOMPARE(bed.registryRows().last(), QStringLiteral("ZT009|新公司"));
    QCOMPARE(open.newName()->text(), QStringLiteral("  新公司 ")); // inputs as they were
}

void RestoreWizardTest::filePageOpensWithTheRegistryAndItsKeyboardOrder()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt2, kName2}, {kZt1, kName1}});
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    QCOMPARE(open.dialog->objectName(), QStringLiteral("frmRestoreDB2_2"));
    QCOMPARE(open.dialog->windowTitle(), QStringLiteral("恢复数据库"));
    auto* list = open.get<QComboBox>("cboDatabaseList");
    auto* hidden = open.get<QComboBox>("cboDatabaseList2");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), kName2);
    QCOMPARE(hidden->itemText(0), kZt2);
    QCOMPARE(list->currentIndex(), -1);
    QVERIFY(!hidden->isVisible());
    QVERIFY(!list->isEditable());
    QCOMPARE(open.restoreButton()->text(), QStringLiteral("恢复(&R)"));
    QCOMPARE(open.get<QPushButton>("cmdCancel")->text(), QStringLiteral("关闭(&X)"));
    QCOMPARE(open.get<QLabel>("Label4")->text(), QStringLiteral("备份文件"));
    QVERIFY(open.get<QToolButton>("Command1")->text().isEmpty());
    QVERIFY(!ui::isLabelGreyed(open.get<QLabel>("Label1")));
    QVERIFY(ui::isLabelGreyed(open.get<QLabel>("Label2")));
    const QStringList order{QStringLiteral("Option1"),         QStringLiteral("Option2"),
                            QStringLiteral("cboDatabaseList"), QStringLiteral("txtNewZTName"),
                            QStringLiteral("txtNewDBName"),    QStringLiteral("txtBackupFileName"),
                            QStringLiteral("Command1"),        QStringLiteral("cmdRestore"),
                            QStringLiteral("cmdCancel")};
    // The named controls in the order the focus chain meets them, from Option1 on.
    QStringList met{open.over()->objectName()};
    for (QWidget* widget = open.over()->nextInFocusChain(); widget != open.over();
         widget = widget->nextInFocusChain())
        if (order.contains(widget->objectName()) && !met.contains(widget->objectName()))
            met.append(widget->objectName());
    QCOMPARE(met, order);
    QVERIFY(prompter.calls().isEmpty());
}

void RestoreWizardTest::filePageChecksInOrder_data()
{
    QTest::addColumn<bool>("asNew");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no account set chosen") << false << -1 << ""
                                           << ""
                                           << ""
                                           << "请选择将要恢复的原账套"
                                           << "cboDatabaseList";
    QTest::newRow("no file") << false << 0 << ""
                             << ""
                             << "  "
                             << "请选择或输入备份文件"
                             << "txtBackupFileName";
    QTest::newRow("new name") << true << -1 << " "
                              << ""
                              << "x.bak"
                              << "请输入新建账套名"
                              << "txtNewZTName";
    QTest::newRow("new database") << true << -1 << "新"
                                  << " "
                                  << ""
                                  << "请输入新建账套数据库名"
                                  << "txtNewDBName";
    QTest::newRow("new, no file") << true << -1 << "新"
                                  << "ZT9"
                                  << ""
                                  << "请选择或输入备份文件"
                                  << "txtBackupFileName";
}

void RestoreWizardTest::filePageChecksInOrder()
{
    QFETCH(bool, asNew);
    QFETCH(int, choice);
    QFETCH(QString, name);
    QFETCH(QString, database);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(choice);
    open.asNew()->setChecked(asNew);
    open.newName()->setText(name);
    open.newDatabase()->setText(database);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    open.get<QPushButton>("cmdCancel")->setFocus();
    prompter.expectInformation(message);
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 1);
    QCOMPARE(open.dialog->focusWidget()->objectName(), focus);
    QCOMPARE(bed.restoreStatements(), 0);
}

void RestoreWizardTest::optionsGreyTheLabelsAndKeepTheInputs()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    auto* list = open.get<QComboBox>("cboDatabaseList");
    list->setCurrentIndex(0);
    open.asNew()->setChecked(true);
    QVERIFY(ui::isLabelGreyed(open.get<QLabel>("Label1")));
    QVERIFY(!ui::isLabelGreyed(open.get<QLabel>("Label5")));
    QVERIFY(!list->isEnabled());
    QCOMPARE(open.dialog->focusWidget(), open.newName());
    open.newName()->setText(QStringLiteral("typed"));
    open.over()->setChecked(true);
    QCOMPARE(open.dialog->focusWidget(), list);
    QVERIFY(!open.newName()->isEnabled());
    QCOMPARE(open.newName()->text(), QStringLiteral("typed"));
    QCOMPARE(list->currentIndex(), 0);
}

void RestoreWizardTest::pickerFillsThePathAndCancelLeavesIt()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString file = bed.backUp(kZt1, QStringLiteral("picked.bak"));
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    auto* path = open.get<QLineEdit>("txtBackupFileName");
    prompter.expectOpenFile(file);
    QTest::mouseClick(open.get<QToolButton>("Command1"), Qt::LeftButton);
    QCOMPARE(prompter.calls().at(0).filter, QStringLiteral("*.bak (*.bak);;All (*)"));
    QCOMPARE(path->text(), file);
    open.settle();
    QCOMPARE(open.sets()->topLevelItemCount(), 1);
    QCOMPARE(open.files()->topLevelItemCount(), 2);
    prompter.expectOpenFile(std::nullopt);
    QTest::mouseClick(open.get<QToolButton>("Command1"), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(path->text(), file);
    // Empty, the picker opens in the backup folder the backups go to; with a file, at its folder.
    QCOMPARE(prompter.calls().at(0).startDir, bed.backupFolder());
    QCOMPARE(prompter.calls().at(1).startDir, QFileInfo(file).path() + QLatin1Char('/'));
}

void RestoreWizardTest::twoAccountSetsOfOneNameRestoreTheChosenOne()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}, {kZt2, kName1}});
    bed.markDatabase(kZt2, 1);
    const QString file = bed.backUp(kZt2, QStringLiteral("b.bak"));
    bed.markDatabase(kZt1, 5);
    bed.markDatabase(kZt2, 2);
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    // The list tells the two apart by their databases; the restore names the account set as
    // registered.
    auto* list = open.get<QComboBox>("cboDatabaseList");
    QCOMPARE(list->itemText(0), QStringLiteral("北京总公司 (ZT001)"));
    QCOMPARE(list->itemText(1), QStringLiteral("北京总公司 (ZT002)"));
    list->setCurrentIndex(1);
    open.get<QLineEdit>("txtBackupFileName")
        ->setText(QStringLiteral("  ") + file + QStringLiteral(" "));
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Information,
                     .title = QStringLiteral("信息提示")});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QVERIFY(prompter.calls().last().text.startsWith(
        QStringLiteral("在原账套 北京总公司 上恢复数据库成功!\r\n恢复前的数据库已经备份到 ")));
    QCOMPARE(bed.markerOf(kZt2), 1);
    QCOMPARE(bed.markerOf(kZt1), 5);
}

void RestoreWizardTest::backupOfAnotherDatabaseIsAsked_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("No leaves it untouched") << false;
    QTest::newRow("Yes restores it") << true;
}

void RestoreWizardTest::backupOfAnotherDatabaseIsAsked()
{
    QFETCH(bool, answer);
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}, {kZt2, kName2}});
    bed.markDatabase(kZt2, 2);
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt2, QStringLiteral("of2.bak"));
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = answer});
    if (answer)
        prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    const PromptCall& question = prompter.calls().at(0);
    QVERIFY(question.defaultNo);
    QVERIFY2(question.text.startsWith(QStringLiteral("所选的备份集是数据库 ZT002 在 ")),
             qPrintable(question.text));
    // The question's own text, then the line naming what a Yes overwrites.
    QVERIFY2(question.text.endsWith(QStringLiteral(
                 "用它覆盖数据库 ZT001 吗?\r\n将被覆盖的账套: 北京总公司 (数据库 ZT001)")),
             qPrintable(question.text));
    QCOMPARE(bed.markerOf(kZt1), answer ? 2 : 1);
    QCOMPARE(bed.logRows().size(), size_t(answer ? 1 : 0)); // the safety backup only after Yes
}

void RestoreWizardTest::fileWithSeveralSetsLetsTheSetBeChosen()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}, {kZt2, kName2}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("many.bak"));
    bed.markDatabase(kZt1, 2);
    bed.backUp(kZt1, QStringLiteral("many.bak"));
    bed.backUp(kZt2, QStringLiteral("many.bak"));
    bed.markDatabase(kZt1, 3);
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    prompter.expectOpenFile(file);
    QTest::mouseClick(open.get<QToolButton>("Command1"), Qt::LeftButton);
    open.settle();
    QCOMPARE(open.sets()->topLevelItemCount(), 3);
    QCOMPARE(open.sets()->currentItem()->text(0), QStringLiteral("2")); // newest of ZT001

    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(kZt1), 2);

    open.sets()->setCurrentItem(open.sets()->topLevelItem(0));
    open.settle();
    QCOMPARE(open.files()->topLevelItemCount(), 2);
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(kZt1), 1);
}

void RestoreWizardTest::newNameTakenUnderTheServersComparison()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.asNew()->setChecked(true);
    open.newName()->setText(QStringLiteral("新"));
    open.newDatabase()->setText(QStringLiteral(" zt001 "));
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    prompter.expectError(
        QStringLiteral("错误：新建账套的数据库名 zt001 实际在数据库服务器中已经存在!"
                       "\r\n\r\n请更换数据库名"));
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.restoreStatements(), 0);
    QCOMPARE(bed.registryRows().size(), 1);
}

// The proof restores the set under a temporary name, checks it and drops it: the account set
// and its data stay as they were.
void RestoreWizardTest::proveRestoresTheFileUnderATemporaryNameOnly()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 4);
    const QString file = bed.backUp(kZt1, QStringLiteral("p.bak"));
    bed.markDatabase(kZt1, 5);
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    QTest::mouseClick(open.get<QPushButton>("cmdProve"), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    const QString text = prompter.calls().last().text;
    QVERIFY2(text.startsWith(QStringLiteral("测试恢复成功")), qPrintable(text));
    // Restored and checked under the temporary name; the account set itself is untouched.
    QVERIFY(bed.anyStatementContains(QStringLiteral("RESTORE DATABASE [corvane_prove_")));
    QVERIFY(bed.anyStatementContains(QStringLiteral("DBCC CHECKDB ([corvane_prove_")));
    QCOMPARE(bed.markerOf(kZt1), 5);
    const QString proveDatabases =
        QStringLiteral("SELECT name FROM sys.databases WHERE name LIKE N'corvane[_]prove[_]%'");
    QVERIFY(bed.run(proveDatabases).rows.empty());
    QVERIFY(open.restoreButton()->isEnabled());

    // A file that is no backup: said as a failure, nothing left behind.
    const QString notABackup = bed.home() + QStringLiteral("not-a-backup.bak");
    QFile junk(notABackup);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    open.get<QLineEdit>("txtBackupFileName")->setText(notABackup);
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Exclamation});
    QTest::mouseClick(open.get<QPushButton>("cmdProve"), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    QVERIFY2(prompter.calls().last().text.startsWith(QStringLiteral("测试恢复失败")),
             qPrintable(prompter.calls().last().text));
    // In the plain words the restore pages use for such a file.
    QVERIFY2(prompter.calls().last().text.contains(texts::notABackupFile(notABackup)),
             qPrintable(prompter.calls().last().text));
    QVERIFY(bed.run(proveDatabases).rows.empty());
    QCOMPARE(bed.markerOf(kZt1), 5);
}

void RestoreWizardTest::restoreAsNewFromANonTemplateBackup()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 4);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.asNew()->setChecked(true);
    open.newName()->setText(QStringLiteral("O'Neil 公司"));
    open.newDatabase()->setText(QStringLiteral("ZT_NEW"));
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    prompter.expectInformation(QStringLiteral("新建账套成功"));
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(QStringLiteral("ZT_NEW")), 4);
    QCOMPARE(bed.registryRows().last(), QStringLiteral("ZT_NEW|O'Neil 公司"));
    QVERIFY(QFile::exists(bed.home() + QStringLiteral("data/ZT_NEW.mdf")));
    QVERIFY(QFile::exists(bed.home() + QStringLiteral("data/ZT_NEW_log.ldf")));
}

void RestoreWizardTest::serverErrorMidRestore()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'RESTORE DATABASE%' ERROR 3257 MESSAGE "
                             "N'There is insufficient free space on disk volume.'");
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.asNew()->setChecked(true);
    open.newName()->setText(QStringLiteral("新"));
    open.newDatabase()->setText(QStringLiteral("ZT_NEW"));
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::None,
                     .title = QStringLiteral("Dudeduv"),
                     .whileShown = [&] { whileTold = busyState(open.restoreButton()); }});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QVERIFY2(prompter.calls().last().text.endsWith(QStringLiteral("volume.3257")),
             qPrintable(prompter.calls().last().text));
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{true, false}));
    QCOMPARE(bed.registryRows().size(), 1);
    QVERIFY(open.restoreButton()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void RestoreWizardTest::fileThatIsNoBackupIsSaidBeforeAnything()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString path = bed.backupFolder() + QStringLiteral("notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text\r\n");
    file.close();
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    prompter.expectOpenFile(path);
    QTest::mouseClick(open.get<QToolButton>("Command1"), Qt::LeftButton);
    open.settle();
    const QString plain = QStringLiteral("文件 ") + path +
                          QStringLiteral(" 不是 SQL Server 的备份文件, 或者已经损坏, 没有恢复!");
    QVERIFY(open.get<QLabel>("lblBackupContents")->text().startsWith(plain));
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::None});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QVERIFY(prompter.calls().last().text.startsWith(plain));
    QCOMPARE(bed.restoreStatements(), 0);
}

void RestoreWizardTest::failedSafetyBackupAsksBeforeRestoringWithoutIt()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.markDatabase(kZt1, 2);
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    for (const bool answer : {false, true}) {
        bed.sandbox().runControl("SANDBOX FAIL NEXT N'BACKUP%' ERROR 823 MESSAGE N'The operating "
                                 "system returned error 23 (data error) on a read.'");
        prompter.expect({.kind = PromptKind::YesNo, .answerYes = answer});
        if (answer)
            prompter.expectInformation(QStringLiteral("在原账套 北京总公司 上恢复数据库成功!"));
        open.clickRestore();
        QVERIFY(prompter.allAnswered());
        const PromptCall& asked = prompter.calls().at(answer ? 1 : 0);
        QVERIFY(asked.defaultNo);
        QVERIFY(asked.text.contains(QStringLiteral("data error")));
        QVERIFY(asked.text.endsWith(QStringLiteral("不做安全备份, 直接恢复吗?")));
        QCOMPARE(bed.markerOf(kZt1), answer ? 1 : 2);
    }
    QVERIFY(bed.logRows().empty());
}

void RestoreWizardTest::missingSafetyFolderIsSaidAndAnotherCanBePicked()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.markDatabase(kZt1, 2);
    // The setting names a folder the server no longer has.
    QFile setting(bed.settingFile());
    QVERIFY(setting.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString gone = bed.home() + QStringLiteral("gone/");
    setting.write(QStringLiteral("[BackupFilePath:]\r\n%1\r\n").arg(gone).toUtf8());
    setting.close();
    const QString other = bed.home() + QStringLiteral("other");
    QVERIFY(QDir().mkpath(other));
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    prompter.expectFolder(other);
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QVERIFY2(prompter.calls().at(0).text.startsWith(
                 QStringLiteral("恢复前的安全备份不能写入数据库服务器上的文件夹 ") + gone),
             qPrintable(prompter.calls().at(0).text));
    QCOMPARE(bed.markerOf(kZt1), 1);
    const QString safety = QDir::toNativeSeparators(other) + QDir::separator() +
                           QStringLiteral("ZT001_before_restore_0305080709_%1.bak")
                               .arg(QCoreApplication::applicationPid());
    QVERIFY(QFile::exists(safety));
    QVERIFY(prompter.calls().last().text.endsWith(QStringLiteral("恢复前的数据库已经备份到 ") +
                                                  safety));
}

void RestoreWizardTest::unusableLogIsAskedBeforeTheSafetyBackup()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.markDatabase(kZt1, 2);
    QFile log(bed.backupLogFile());
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    log.write("not a database\r\n");
    log.close();
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    // No, then No to restoring without it: nothing written, nothing restored.
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = false});
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = false});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    const PromptCall& asked = prompter.calls().at(0);
    QVERIFY(asked.defaultNo);
    QVERIFY2(asked.text.startsWith(QStringLiteral("备份日志无法写入:")), qPrintable(asked.text));
    QVERIFY(prompter.calls().at(1).text.endsWith(QStringLiteral("不做安全备份, 直接恢复吗?")));
    QCOMPARE(bed.markerOf(kZt1), 2);
    QVERIFY(QDir(bed.backupFolder()).entryList({QStringLiteral("*_before_restore_*")}).isEmpty());

    // Yes: the set is made, the restore goes on, and the success box says it is not logged.
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = true});
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.markerOf(kZt1), 1);
    QVERIFY2(prompter.calls().last().text.contains(QStringLiteral(", 但没有记入备份日志: ")),
             qPrintable(prompter.calls().last().text));
}

void RestoreWizardTest::databaseInUseOffer_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("refused: nothing restored, the other client kept") << false;
    QTest::newRow("accepted: the other client closed, restored") << true;
}

void RestoreWizardTest::databaseInUseOffer()
{
    QFETCH(bool, accepted);
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.markDatabase(kZt1, 2);
    TestConnection other(bed.sandbox().connectionString("sa", kSaPassword.toStdString()));
    QVERIFY(other.execute("USE [ZT001]").ok);
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = accepted});
    if (accepted)
        prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    const PromptCall& asked = prompter.calls().at(0);
    QVERIFY(asked.defaultNo);
    QVERIFY2(asked.text.startsWith(QStringLiteral("数据库 ZT001 正被其他连接使用")),
             qPrintable(asked.text));
    QVERIFY(asked.text.contains(QStringLiteral("登录名 sa")));
    QVERIFY(asked.text.endsWith(QStringLiteral("它们未完成的工作将被回滚。")));
    QCOMPARE(bed.markerOf(kZt1), accepted ? 1 : 2);
    QCOMPARE(other.execute("SELECT 1").ok, !accepted); // closed only when the operator agreed
}

void RestoreWizardTest::leftSingleUserIsOfferedBackToMultiUser_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("refused: left single-user, nothing restored") << false;
    QTest::newRow("accepted: back to multi-user, restored") << true;
}

// A run killed inside its restore batch leaves the database SINGLE_USER with nobody in it.
void RestoreWizardTest::leftSingleUserIsOfferedBackToMultiUser()
{
    QFETCH(bool, accepted);
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.markDatabase(kZt1, 1);
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.markDatabase(kZt1, 2);
    const std::string login = bed.sandbox().connectionString("sa", kSaPassword.toStdString());
    QVERIFY(TestConnection(login).execute("ALTER DATABASE [ZT001] SET SINGLE_USER").ok);
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = accepted});
    if (accepted)
        prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), accepted ? 2 : 1);
    const PromptCall& asked = prompter.calls().at(0);
    QVERIFY(asked.defaultNo);
    QVERIFY2(asked.text.startsWith(QStringLiteral("数据库 ZT001 处于单用户模式 (SINGLE_USER)")),
             qPrintable(asked.text));
    QVERIFY(asked.text.contains(QStringLiteral("\r\n现在没有连接在使用它。\r\n")));
    QVERIFY(asked.text.endsWith(QStringLiteral("要把它改回多用户模式 (MULTI_USER) 再恢复吗?")));
    const TestResult access =
        TestConnection(login).execute("SELECT user_access_desc FROM sys.databases "
                                      "WHERE name = N'ZT001'");
    QVERIFY(access.ok);
    QCOMPARE(access.rows.at(0).at(0).value_or("NULL"),
             std::string(accepted ? "MULTI_USER" : "SINGLE_USER"));
    QCOMPARE(bed.restoreStatements(), accepted ? 1 : 0);
    QCOMPARE(bed.markerOf(kZt1), accepted ? 1 : 2);
}

void RestoreWizardTest::whileRestoringThePageIsBusy()
{
    RestoreTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    const QString file = bed.backUp(kZt1, QStringLiteral("a.bak"));
    bed.sandbox().runControl("SANDBOX DELAY N'RESTORE DATABASE%' 1500");
    ScriptedPrompter prompter;
    FilePage open(bed, prompter);
    open.get<QComboBox>("cboDatabaseList")->setCurrentIndex(0);
    open.get<QLineEdit>("txtBackupFileName")->setText(file);
    QList<int> percents;
    connect(open.get<QProgressBar>("prgRestore"), &QProgressBar::valueChanged, this,
            [&](int value) {
                if (open.dialog->isRestoring() && value > 0)
                    percents << value;
            });
    bool sawBusy = false;
    bool closeRefused = false;
    QTimer probe;
    probe.setInterval(100);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!open.dialog->isRestoring() || open.restoreButton()->isEnabled())
            return;
        sawBusy = QApplication::overrideCursor() &&
                  QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        open.dialog->close();
        open.dialog->reject();
        closeRefused = open.dialog->isVisible();
        emit open.restoreButton()->clicked();
    });
    probe.start();
    prompter.expect({.kind = PromptKind::Message, .icon = PromptIcon::Information});
    open.clickRestore();
    probe.stop();
    QVERIFY(prompter.allAnswered());
    QVERIFY(sawBusy);
    QVERIFY(closeRefused);
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 100);
    QCOMPARE(bed.restoreStatements(), 1);
    QVERIFY(open.restoreButton()->isEnabled());
}

int main(int argc, char** argv)
{
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RestoreWizardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "restore_wizard_test.moc"
