// frmCreateDB against a sandbox server, with scripted answers to every prompt.

#include "account_sets_test_bed.h"
#include "accountsets/create_account_set_dialog.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "modal_helpers.h"
#include "scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>

using namespace corvane;
using namespace corvane::testing;
using corvane::ui::CreateAccountSetDialog;
using corvane::ui::PromptIcon;

namespace {

struct CreateDialog : OpenDialog<CreateAccountSetDialog>
{
    using ShownDialog::ShownDialog;
    QLineEdit* accountSetName() const { return control<QLineEdit>("txtZTName"); }
    QLineEdit* databaseName() const { return control<QLineEdit>("txtDBName"); }
    QPushButton* createButton() const { return control<QPushButton>("cmdCreate"); }
    QPushButton* closeButton() const { return control<QPushButton>("cmdCancel"); }
    QProgressBar* progress() const { return control<QProgressBar>("prgCreate"); }
    void fill(const QString& accountSet, const QString& database) const
    {
        accountSetName()->setText(accountSet);
        databaseName()->setText(database);
    }
    void clickCreate() const { QTest::mouseClick(createButton(), Qt::LeftButton); }
};

// cmdCreate's state and the hourglass, read while a message is shown.
struct BusyState
{
    bool buttonEnabled = false;
    bool hourglass = false;
    bool operator==(const BusyState&) const = default;
};

BusyState busyState(const CreateDialog& open)
{
    return {open.createButton()->isEnabled(), hourglass()};
}

const QString kCreated = QStringLiteral("新建账套成功");

QString taken(const QString& name)
{
    return QStringLiteral("数据库 ") + name + QStringLiteral(" 已经存在,请更换一个数据库名称");
}

} // namespace

class CreateAccountSetDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensWithItsControls();
    void checksRunInOrderAndMoveTheFocus_data();
    void checksRunInOrderAndMoveTheFocus();
    void takenNamesAreRefused_data();
    void takenNamesAreRefused();
    void missingTemplateIsToldBeforeTheNameCheck();
    void createsRegistersAndKeepsTheBoxes();
    void twoCreationsInARow();
    void serverCannotWriteTheDataFolder();
    void registrationFailureSaysTheDatabaseIsThere();
    void whileCreatingTheDialogIsBusyAndCannotClose();
    void closeButtonResetsBothPanels_data();
    void closeButtonResetsBothPanels();
    void unreachableServerOnOpeningAndAtTheClick();
    void createFromTheMainWindowMenu();

private:
    std::optional<AccountSetsTestBed> m_bed;
};

void CreateAccountSetDialogTest::init()
{
    m_bed.reset();
    m_bed.emplace();
    if (!m_bed->hasTemplate())
        QSKIP("the build made no data/quvex template");
}

void CreateAccountSetDialogTest::opensWithItsControls()
{
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    QCOMPARE(open.dialog->objectName(), QStringLiteral("frmCreateDB"));
    QCOMPARE(open.dialog->windowTitle(), QStringLiteral("创建账套"));
    QStringList labels;
    for (const QLabel* label : open.dialog->findChildren<QLabel*>())
        labels << label->text();
    for (const QString& expected :
         {QStringLiteral("账套名称"), QStringLiteral("数据库名称"),
          QStringLiteral("注意：数据库名称不能是中文字符!"),
          QString(QStringLiteral("服务器须能按同一路径访问本程序的 data 文件夹: ") +
                  m_bed->places().dataFolder())})
        QVERIFY2(labels.contains(expected), qPrintable(labels.join(QLatin1Char('|'))));
    QCOMPARE(labels.size(), 4);
    QCOMPARE(open.control<QLabel>("Label4")->text(),
             QStringLiteral("注意：数据库名称不能是中文字符!"));
    QCOMPARE(open.createButton()->text(), QStringLiteral("创    建(&C)"));
    QVERIFY(open.createButton()->isDefault());
    QCOMPARE(open.closeButton()->text(), QStringLiteral("关    闭(&X)"));
    QCOMPARE(open.progress()->value(), 0);
    QVERIFY(prompter.calls().isEmpty()); // the connection check on opening succeeded silently
}

void CreateAccountSetDialogTest::checksRunInOrderAndMoveTheFocus_data()
{
    QTest::addColumn<QString>("accountSet");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("both empty: the account set first") << QString() << QString() << "请输入账套名称"
                                                       << "txtZTName";
    QTest::newRow("account set only spaces") << "   "
                                             << "ZT1"
                                             << "请输入账套名称"
                                             << "txtZTName";
    QTest::newRow("database only spaces") << "甲"
                                          << "  "
                                          << "请输入数据库名称"
                                          << "txtDBName";
}

void CreateAccountSetDialogTest::checksRunInOrderAndMoveTheFocus()
{
    QFETCH(QString, accountSet);
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    open.fill(accountSet, database);
    open.closeButton()->setFocus();

    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Information,
                     .title = QStringLiteral("信息提示"),
                     .text = message,
                     .whileShown = [&] { whileTold = busyState(open); }});
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{true, false}));
    QCOMPARE(open.focusName(), focus);
    QVERIFY(!m_bed->anyStatementContains(QStringLiteral("RESTORE")));
    QVERIFY(m_bed->registryRows().isEmpty());
}

void CreateAccountSetDialogTest::takenNamesAreRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("another letter case") << "ztcase"
                                         << "ztcase";
    QTest::newRow("MASTER") << "MASTER"
                            << "MASTER";
    QTest::newRow("spaces around the name") << "  master "
                                            << "master";
}

void CreateAccountSetDialogTest::takenNamesAreRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    m_bed->createDatabase(QStringLiteral("ZtCase"));
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    open.fill(QStringLiteral("甲"), typed);
    open.accountSetName()->setFocus();

    prompter.expectInformation(taken(shown));
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(open.focusName(), QStringLiteral("cmdCreate")); // the click's, not moved
    QVERIFY(!m_bed->anyStatementContains(QStringLiteral("RESTORE")));
    QCOMPARE(open.databaseName()->text(), typed);
}

void CreateAccountSetDialogTest::missingTemplateIsToldBeforeTheNameCheck()
{
    QVERIFY(QFile::remove(m_bed->places().templateBackup()));
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    open.fill(QStringLiteral("甲"), QStringLiteral("master"));
    prompter.expectError(QStringLiteral("错误：没有发现 ") +
                         QDir::toNativeSeparators(QStringLiteral("data/quvex")) +
                         QStringLiteral("文件"));
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    QVERIFY(!m_bed->anyStatementContains(QStringLiteral("RESTORE")));
}

void CreateAccountSetDialogTest::createsRegistersAndKeepsTheBoxes()
{
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    const QString accountSet = QStringLiteral("  O'Brien [总]账套 ");
    open.fill(accountSet, QStringLiteral(" ZT101  "));

    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Information,
                     .title = QStringLiteral("信息提示"),
                     .text = kCreated,
                     .whileShown = [&] { whileTold = busyState(open); }});
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{true, false}));
    QCOMPARE(m_bed->registryRows(), QStringList{QStringLiteral("ZT101|O'Brien [总]账套")});
    const QString data = m_bed->places().dataFolder();
    QCOMPARE(
        m_bed->databaseFiles(QStringLiteral("ZT101")),
        QStringList({QStringLiteral("0|quvex_Data|") + data + QStringLiteral("ZT101.mdf"),
                     QStringLiteral("1|quvex_Log|") + data + QStringLiteral("ZT101_log.ldf")}));
    QCOMPARE(open.progress()->value(), 100);
    QCOMPARE(open.accountSetName()->text(), accountSet); // the boxes keep what was typed
    QCOMPARE(open.databaseName()->text(), QStringLiteral(" ZT101  "));
    QVERIFY(open.dialog->isVisible());
}

void CreateAccountSetDialogTest::twoCreationsInARow()
{
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    open.fill(QStringLiteral("甲"), QStringLiteral("ZT1"));
    prompter.expectInformation(kCreated);
    open.clickCreate();
    open.fill(QStringLiteral("乙"), QStringLiteral("ZT2"));
    prompter.expectInformation(kCreated);
    open.clickCreate();
    prompter.expectInformation(taken(QStringLiteral("ZT2"))); // the boxes unchanged
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(m_bed->registryRows(),
             QStringList({QStringLiteral("ZT1|甲"), QStringLiteral("ZT2|乙")}));
}

// The server cannot make the files in the data folder (it is missing on its side): the plain box
// with the description directly followed by the number; nothing is registered.
void CreateAccountSetDialogTest::serverCannotWriteTheDataFolder()
{
    m_bed->sandbox().runControl(
        "SANDBOX FAIL NEXT N'RESTORE DATABASE%' ERROR 5133 MESSAGE N'Directory lookup for the "
        "file \"D:\\prog\\data\\ZT3.mdf\" failed with the operating system error 3(The system "
        "cannot find the path specified.).'");
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    open.fill(QStringLiteral("甲"), QStringLiteral("ZT3"));
    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::None,
                     .title = QStringLiteral("Dudeduv"),
                     .whileShown = [&] { whileTold = busyState(open); }});
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    const QString text = prompter.calls().at(0).text;
    QVERIFY2(text.contains(QStringLiteral("Directory lookup for the file")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("(The system cannot find the path specified.).5133")),
             qPrintable(text));
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{false, true}));
    QVERIFY(m_bed->registryRows().isEmpty());
    QVERIFY(m_bed->databaseFiles(QStringLiteral("ZT3")).isEmpty());
    QVERIFY(open.createButton()->isEnabled());
    QVERIFY(!hourglass());
    QCOMPARE(open.progress()->value(), 0);
}

void CreateAccountSetDialogTest::registrationFailureSaysTheDatabaseIsThere()
{
    m_bed->sandbox().runControl("SANDBOX FAIL NEXT N'INSERT INTO ZTDB%' ERROR 229 MESSAGE N'The "
                                "INSERT permission was denied on the object ''ZTDB''.'");
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    open.fill(QStringLiteral("甲"), QStringLiteral(" ZT4 "));
    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::None,
                     .title = QStringLiteral("Dudeduv"),
                     .whileShown = [&] { whileTold = busyState(open); }});
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    const QString text = prompter.calls().at(0).text;
    QVERIFY2(text.endsWith(QStringLiteral("'ZTDB'.229\r\n数据库 ZT4 已创建, 但没有登记为账套")),
             qPrintable(text));
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{true, false}));
    QCOMPARE(m_bed->databaseFiles(QStringLiteral("ZT4")).size(), 2);
    QVERIFY(m_bed->registryRows().isEmpty());
}

void CreateAccountSetDialogTest::whileCreatingTheDialogIsBusyAndCannotClose()
{
    m_bed->sandbox().runControl("SANDBOX DELAY N'RESTORE DATABASE%' 1500");
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    open.fill(QStringLiteral("甲"), QStringLiteral("ZT5"));

    QList<int> percents;
    connect(open.progress(), &QProgressBar::valueChanged, this, [&](int value) {
        if (open.dialog->isCreating() && value > 0)
            percents << value;
    });
    bool sawBusy = false;
    bool closeRefused = false;
    QTimer probe;
    probe.setInterval(100);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!open.dialog->isCreating())
            return;
        sawBusy = !open.createButton()->isEnabled() && hourglass();
        open.dialog->close();
        open.dialog->reject();
        closeRefused = open.dialog->isVisible();
        emit open.createButton()->clicked(); // a second creation must not start meanwhile
    });
    probe.start();

    prompter.expectInformation(kCreated);
    open.clickCreate();
    probe.stop();
    QVERIFY(prompter.allAnswered());
    QVERIFY(sawBusy);
    QVERIFY(closeRefused);
    QVERIFY2(percents.size() >= 2, "the server's percent complete did not reach the bar");
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(percents.last(), 100);
    QCOMPARE(m_bed->sandbox().countStatementsStartingWith("RESTORE DATABASE"), 1);
    QCOMPARE(m_bed->registryRows(), QStringList{QStringLiteral("ZT5|甲")});
}

void CreateAccountSetDialogTest::closeButtonResetsBothPanels_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("close button") << false;
    QTest::newRow("Esc") << true;
}

void CreateAccountSetDialogTest::closeButtonResetsBothPanels()
{
    QFETCH(bool, byEscape);
    m_bed->shell().panels = {QStringLiteral("服务器:x"), QStringLiteral("数据库:ZT1"),
                             QStringLiteral("当前操作:创建账套")};
    ScriptedPrompter prompter;
    CreateDialog open(*m_bed, prompter);
    if (byEscape)
        QTest::keyClick(open.dialog.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(open.closeButton(), Qt::LeftButton);
    QVERIFY(!open.dialog->isVisible());
    QCOMPARE(m_bed->shell().panels[0], QStringLiteral("服务器:x"));
    QCOMPARE(m_bed->shell().panels[1], QStringLiteral("数据库:NULL"));
    QCOMPARE(m_bed->shell().panels[2], QStringLiteral("当前操作:NULL"));
    QVERIFY(prompter.calls().isEmpty());
}

// The connection check speaks on opening and at the click; neither stops anything, and the
// restore then fails on the server and is told.
void CreateAccountSetDialogTest::unreachableServerOnOpeningAndAtTheClick()
{
    m_bed->sandbox().stop();
    const QString lost = QStringLiteral("与服务器 ") + m_bed->session().serverName() +
                         QStringLiteral(" 连接失败，请重新进行服务器连接.");
    ScriptedPrompter prompter;
    prompter.expectInformation(lost);
    CreateDialog open(*m_bed, prompter);
    QVERIFY(prompter.allAnswered());
    open.fill(QStringLiteral("甲"), QStringLiteral("ZT6"));
    // The click's check runs inside the creation: its message comes with the hourglass put back,
    // and the failure after it while the hourglass marks the click again.
    std::optional<BusyState> whileLost;
    std::optional<BusyState> whileFailed;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Information,
                     .title = QStringLiteral("信息提示"),
                     .text = lost,
                     .whileShown = [&] { whileLost = busyState(open); }});
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::None,
                     .title = QStringLiteral("Dudeduv"),
                     .whileShown = [&] { whileFailed = busyState(open); }});
    open.clickCreate();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(whileLost, std::optional<BusyState>(BusyState{true, false}));
    QCOMPARE(whileFailed, std::optional<BusyState>(BusyState{false, true}));
    QVERIFY(open.createButton()->isEnabled());
    QVERIFY(!hourglass());
}

// The road through the main window: the command's operation text, the dialog, the creation,
// the close button's reset.
void CreateAccountSetDialogTest::createFromTheMainWindowMenu()
{
    ScriptedPrompter prompter;
    ui::MainWindow mainWindow(m_bed->session(), prompter);
    mainWindow.enableServerCommands();
    mainWindow.show();
    bool sawDialog = false;
    auto script = whenModalNamed(QStringLiteral("frmCreateDB"), [&](QWidget* modal) {
        sawDialog = true;
        QCOMPARE(modal->parentWidget(), &mainWindow);
        QCOMPARE(mainWindow.statusPanelText(3), QStringLiteral("当前操作:创建账套"));
        modal->findChild<QLineEdit*>(QStringLiteral("txtZTName"))->setText(QStringLiteral("甲"));
        modal->findChild<QLineEdit*>(QStringLiteral("txtDBName"))->setText(QStringLiteral("ZT7"));
        prompter.expectInformation(kCreated);
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdCreate")),
                          Qt::LeftButton);
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                          Qt::LeftButton);
    });
    mainWindow.menuAction(ui::Command::CreateZT)->trigger();
    CORVANE_VERIFY_MODAL(script);
    QVERIFY(sawDialog);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(m_bed->registryRows(), QStringList{QStringLiteral("ZT7|甲")});
    QCOMPARE(mainWindow.statusPanelText(2), QStringLiteral("数据库:NULL"));
    QCOMPARE(mainWindow.statusPanelText(3), QStringLiteral("当前操作:NULL"));
}

int main(int argc, char** argv)
{
    // Loopback only: discovery never broadcasts from a test.
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CreateAccountSetDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_create_account_set_dialog.moc"
