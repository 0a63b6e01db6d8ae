// frmBackupDB against a sandbox server, with scripted answers to every prompt.

#include "app/command_table.h"
#include "app/main_window.h"
#include "backup/backup_dialog.h"
#include "backup_test_bed.h"
#include "core/backuplog/backup_log_store.h"
#include "modal_helpers.h"
#include "scripted_prompter.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <optional>

using namespace corvane;
using namespace corvane::testing;
using corvane::ui::BackupDialog;
using corvane::ui::PromptIcon;

namespace {

const QString kZt1 = QStringLiteral("ZT001");
const QString kZt2 = QStringLiteral("ZT002");
const QString kName1 = QStringLiteral("北京总公司");
const QString kName2 = QStringLiteral("上海分公司");
// What a success says with the verification ticked, as it is by default.
const QString kVerified = QStringLiteral("\r\n备份文件已校验: 备份集完整可读, 校验和无误。");

// The dialog, shown and active, with typed access to its controls.
struct OpenDialog
{
    OpenDialog(BackupTestBed& bed, ScriptedPrompter& prompter)
        : dialog(std::make_unique<BackupDialog>(bed.context(prompter)))
    {
        dialog->show();
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qWarning("the backup dialog did not become active");
    }
    template <class W> W* control(const char* name) const
    {
        W* widget = dialog->findChild<W*>(QLatin1String(name));
        if (!widget)
            QTest::qFail(name, __FILE__, __LINE__);
        return widget;
    }
    QComboBox* accountSets() const { return control<QComboBox>("cboDatabaseList"); }
    QComboBox* databases() const { return control<QComboBox>("cboDatabaseList2"); }
    QLineEdit* folder() const { return control<QLineEdit>("txtBackupFileName"); }
    QLineEdit* fileName() const { return control<QLineEdit>("txtFileName"); }
    QPushButton* backupButton() const { return control<QPushButton>("cmdBackup"); }
    QPushButton* closeButton() const { return control<QPushButton>("cmdCancel"); }
    QToolButton* browseButton() const { return control<QToolButton>("Command1"); }
    QCheckBox* verify() const { return control<QCheckBox>("chkVerify"); }
    QProgressBar* progress() const { return control<QProgressBar>("prgBackup"); }
    void clickBackup() const { QTest::mouseClick(backupButton(), Qt::LeftButton); }

    std::unique_ptr<BackupDialog> dialog;
};

// cmdBackup's state and the hourglass, read while a message is shown.
struct BusyState
{
    bool buttonEnabled = false;
    bool hourglass = false;
    bool operator==(const BusyState&) const = default;
};

BusyState busyState(const OpenDialog& open)
{
    const QCursor* cursor = QApplication::overrideCursor();
    return {open.backupButton()->isEnabled(), cursor && cursor->shape() == Qt::WaitCursor};
}

QString fixedFileName(const QString& database)
{
    return database + QStringLiteral("_0305080709.bak");
}

} // namespace

class BackupDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheRegistryInOrderAndTheSavedFolder();
    void withoutRegistryTableOnlyAsksForAnAccountSet_data();
    void withoutRegistryTableOnlyAsksForAnAccountSet();
    void checksRunInOrderAndMoveTheFocus_data();
    void checksRunInOrderAndMoveTheFocus();
    void choosingAnAccountSetReplacesTheFileName();
    void folderBrowser_data();
    void folderBrowser();
    void backupEndToEnd();
    void twoBackupsIntoOneFileMakeTwoSetsAndTwoRows();
    void folderWithoutSeparatorIsJoinedDirectly();
    void apostropheInAccountSetName();
    void serverRefusingTheBackup_data();
    void serverRefusingTheBackup();
    void unusableBackupLogAfterTheBackup_data();
    void unusableBackupLogAfterTheBackup();
    void unusableBackupLogAnsweredNoBacksUpNothing();
    void settingLoadedOnOpening_data();
    void settingLoadedOnOpening();
    void registryFailureWhileOpeningLeavesTheFolderEmpty();
    void closeButtonSavesTheTrimmedFolder_data();
    void closeButtonSavesTheTrimmedFolder();
    void closeBoxSavesNothing();
    void whileBackingUpTheDialogIsBusyAndCannotClose();
    void unreachableServerAtTheClick();
    void backupFromTheMainWindowMenu();
    void verifyCheckBoxIsTickedUnderTheFileNameAndRemembered();
    void withoutVerificationNothingIsVerified();
    void aFailedVerificationIsToldAfterTheBackupIsLogged();
};

void BackupDialogTest::opensWithTheRegistryInOrderAndTheSavedFolder()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt2, kName2}, {kZt1, kName1}});
    bed.writeSetting("[BackupFilePath:]\r\n/srv/backups/\r\n");
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);

    QCOMPARE(open.dialog->objectName(), QStringLiteral("frmBackupDB"));
    QCOMPARE(open.dialog->windowTitle(), QStringLiteral("备份数据库"));
    QStringList labels;
    for (const QLabel* label : open.dialog->findChildren<QLabel*>())
        labels << label->text();
    QCOMPARE(labels, QStringList({QStringLiteral("选择账套"), QStringLiteral("存放路径"),
                                  QStringLiteral("文 件 名")}));
    QCOMPARE(open.accountSets()->count(), 2);
    QCOMPARE(open.accountSets()->itemText(0), kName2); // ztid order, not by name
    QCOMPARE(open.accountSets()->itemText(1), kName1);
    QCOMPARE(open.databases()->itemText(0), kZt2);
    QCOMPARE(open.databases()->itemText(1), kZt1);
    QVERIFY(!open.databases()->isVisible());
    QCOMPARE(open.accountSets()->currentIndex(), -1);
    QVERIFY(open.fileName()->text().isEmpty());
    QCOMPARE(open.folder()->text(), QStringLiteral("/srv/backups/"));
    QCOMPARE(open.backupButton()->text(), QStringLiteral("备    份(&B)"));
    QVERIFY(open.backupButton()->isDefault());
    QCOMPARE(open.closeButton()->text(), QStringLiteral("关    闭(&X)"));
    QVERIFY(open.browseButton()->text().isEmpty());
    QVERIFY(prompter.calls().isEmpty());
}

void BackupDialogTest::withoutRegistryTableOnlyAsksForAnAccountSet_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty boxes") << QString() << QString();
    QTest::newRow("filled boxes") << QStringLiteral("/srv/") << QStringLiteral("x.bak");
}

void BackupDialogTest::withoutRegistryTableOnlyAsksForAnAccountSet()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    BackupTestBed bed;
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    QCOMPARE(open.accountSets()->count(), 0);
    QCOMPARE(open.databases()->count(), 0);
    open.folder()->setText(folder);
    open.fileName()->setText(file);

    for (int i = 0; i < 2; ++i) {
        prompter.expectInformation(QStringLiteral("请选择要备份的账套"));
        open.clickBackup();
    }
    QVERIFY(prompter.allAnswered());
    QCOMPARE(open.dialog->focusWidget(), open.accountSets());
    QVERIFY(bed.logRows().empty());
}

void BackupDialogTest::checksRunInOrderAndMoveTheFocus_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString account = QStringLiteral("请选择要备份的账套");
    const QString folder = QStringLiteral("请选择或输入存放路径");
    const QString file = QStringLiteral("请输入文件名");
    QTest::newRow("nothing chosen, all else empty")
        << -1 << QString() << QString() << account << "cboDatabaseList";
    QTest::newRow("nothing chosen, boxes filled") << -1 << "/srv/"
                                                  << "a.bak" << account << "cboDatabaseList";
    QTest::newRow("folder empty, file empty")
        << 0 << QString() << QString() << folder << "txtBackupFileName";
    QTest::newRow("folder only spaces") << 0 << "   "
                                        << "a.bak" << folder << "txtBackupFileName";
    QTest::newRow("file only spaces") << 0 << "/srv/"
                                      << "  " << file << "txtFileName";
}

void BackupDialogTest::checksRunInOrderAndMoveTheFocus()
{
    QFETCH(int, choice);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.accountSets()->setCurrentIndex(choice);
    open.folder()->setText(folder);
    open.fileName()->setText(file);
    open.closeButton()->setFocus();

    prompter.expectInformation(message);
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 1);
    QVERIFY(open.dialog->focusWidget());
    QCOMPARE(open.dialog->focusWidget()->objectName(), focus);
    QVERIFY(!QFile::exists(bed.backupFolder() + file.trimmed()) || file.trimmed().isEmpty());
    QVERIFY(bed.logRows().empty());
}

void BackupDialogTest::choosingAnAccountSetReplacesTheFileName()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}, {kZt2, kName2}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.accountSets()->setCurrentIndex(0);
    QCOMPARE(open.fileName()->text(), fixedFileName(kZt1));
    open.fileName()->setText(QStringLiteral("typed by hand.bak"));
    open.accountSets()->setCurrentIndex(1);
    QCOMPARE(open.fileName()->text(), fixedFileName(kZt2));
    open.fileName()->setText(QStringLiteral("typed again.bak"));
    emit open.accountSets()->activated(1); // the same entry chosen again
    QCOMPARE(open.fileName()->text(), fixedFileName(kZt2));
}

void BackupDialogTest::folderBrowser_data()
{
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separator appended")
        << std::optional<QString>(QStringLiteral("/srv/backup")) << QStringLiteral("/srv/backup/");
    QTest::newRow("separator kept")
        << std::optional<QString>(QStringLiteral("/srv/backup/")) << QStringLiteral("/srv/backup/");
    QTest::newRow("root") << std::optional<QString>(QStringLiteral("/")) << QStringLiteral("/");
    QTest::newRow("cancel empties the box") << std::optional<QString>() << QString();
}

void BackupDialogTest::folderBrowser()
{
    QFETCH(std::optional<QString>, chosen);
    QFETCH(QString, expected);
    BackupTestBed bed;
    bed.writeSetting("[BackupFilePath:]\r\n/before/\r\n");
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    QCOMPARE(open.folder()->text(), QStringLiteral("/before/"));

    prompter.expectFolder(chosen);
    QTest::mouseClick(open.browseButton(), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 1);
    QCOMPARE(prompter.calls().at(0).title, QStringLiteral("选择备份文件存放路径"));
    QCOMPARE(prompter.calls().at(0).startDir, QStringLiteral("/"));
    QCOMPARE(open.folder()->text(), expected);
}

void BackupDialogTest::backupEndToEnd()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}, {kZt2, kName2}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(QStringLiteral("  ") + bed.backupFolder() + QStringLiteral(" "));
    open.accountSets()->setCurrentIndex(1);
    open.fileName()->setText(QStringLiteral(" ") + open.fileName()->text() + QStringLiteral("  "));

    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Information,
                     .title = QStringLiteral("信息提示"),
                     .text = QStringLiteral("备份账套 上海分公司 成功!") + kVerified,
                     .whileShown = [&] { whileTold = busyState(open); }});
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{true, false}));

    const QString file = bed.backupFolder() + fixedFileName(kZt2);
    QVERIFY(QFile::exists(file));
    const auto sets = bed.headerOnly(file);
    QCOMPARE(sets.size(), size_t(1));
    QCOMPARE(sets[0].position, 1);
    QCOMPARE(sets[0].databaseName, kZt2);

    const auto rows = bed.logRows();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].filePath, file);
    QCOMPARE(rows[0].accountSetName, kName2);
    QCOMPARE(rows[0].databaseName, kZt2);
    QCOMPARE(rows[0].operatorName, QStringLiteral("sa"));
    QCOMPARE(rows[0].position, 1);
    QCOMPARE(rows[0].dateTime(), kFixedNow);

    QVERIFY(open.backupButton()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(open.progress()->value(), 100);
    QVERIFY(open.dialog->isVisible()); // stays open for the next backup
}

void BackupDialogTest::twoBackupsIntoOneFileMakeTwoSetsAndTwoRows()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);
    for (int i = 0; i < 2; ++i) {
        prompter.expectInformation(QStringLiteral("备份账套 北京总公司 成功!") + kVerified);
        open.clickBackup();
    }
    QVERIFY(prompter.allAnswered());

    const QString file = bed.backupFolder() + fixedFileName(kZt1);
    const auto sets = bed.headerOnly(file);
    QCOMPARE(sets.size(), size_t(2));
    const auto rows = bed.logRows();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].filePath, file);
    QCOMPARE(rows[1].filePath, file);
    QCOMPARE(rows[0].position, 2); // newest first, naming the newer set
    QCOMPARE(rows[1].position, 1);
}

void BackupDialogTest::folderWithoutSeparatorIsJoinedDirectly()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    const QString folder = bed.home() + QStringLiteral("backups"); // no trailing separator
    open.folder()->setText(folder);
    open.accountSets()->setCurrentIndex(0);

    prompter.expectInformation(QStringLiteral("备份账套 北京总公司 成功!") + kVerified);
    open.clickBackup();
    QVERIFY(prompter.allAnswered());

    const QString joined = folder + fixedFileName(kZt1); // .../backupsZT001_....bak
    QVERIFY(QFile::exists(joined));
    QVERIFY(!QFile::exists(bed.backupFolder() + fixedFileName(kZt1)));
    const auto rows = bed.logRows();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].filePath, joined);
}

void BackupDialogTest::apostropheInAccountSetName()
{
    const QString name = QStringLiteral("O'Brien's 账套 ");
    BackupTestBed bed;
    bed.createAccountSets({{QStringLiteral("ZT'9"), name}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);

    prompter.expectInformation(QStringLiteral("备份账套 ") + name + QStringLiteral(" 成功!") +
                               kVerified);
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    const auto rows = bed.logRows();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].accountSetName, name); // as shown, untrimmed
    QCOMPARE(rows[0].databaseName, QStringLiteral("ZT'9"));
    QVERIFY(QFile::exists(rows[0].filePath));
}

void BackupDialogTest::serverRefusingTheBackup_data()
{
    QTest::addColumn<QByteArray>("control"); // a SANDBOX rule, or empty
    QTest::addColumn<QString>("folderName"); // under the program directory, ending in '/'
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("device refused")
        << QByteArray("SANDBOX FAIL NEXT N'BACKUP%' ERROR 3201 MESSAGE N'Cannot open backup device "
                      "''x''. Operating system error 5(Access is denied.).'")
        << "backups/" << QStringList{QStringLiteral("Cannot open backup device")};
    // The server's own answer: the cause, then its 3013 summary; the number is the cause's.
    QTest::newRow("folder missing on the server")
        << QByteArray() << "no such folder/"
        << QStringList{QStringLiteral("Cannot open backup device"),
                       QStringLiteral("BACKUP DATABASE is terminating abnormally.")};
}

void BackupDialogTest::serverRefusingTheBackup()
{
    QFETCH(QByteArray, control);
    QFETCH(QString, folderName);
    QFETCH(QStringList, texts);
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    if (!control.isEmpty())
        bed.sandbox().runControl(control.toStdString());
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    const QString folder = bed.home() + folderName;
    open.folder()->setText(folder);
    open.accountSets()->setCurrentIndex(0);
    const QString typedFile = open.fileName()->text();

    // The refusal is told first; only then come the button and the normal pointer back.
    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Exclamation,
                     .title = QStringLiteral("信息提示"),
                     .whileShown = [&] { whileTold = busyState(open); }});
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{false, true}));
    const QString text = prompter.calls().at(0).text;
    for (const QString& part : texts)
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\r\n3201")), qPrintable(text));
    QVERIFY(bed.logRows().empty());
    QVERIFY(!QFile::exists(folder + typedFile));
    QVERIFY(open.backupButton()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(open.fileName()->text(), typedFile); // inputs unchanged
    QCOMPARE(open.folder()->text(), folder);
}

void BackupDialogTest::unusableBackupLogAfterTheBackup_data()
{
    QTest::addColumn<QByteArray>("storeBytes"); // empty: no file at all
    QTest::addColumn<QString>("errorStart");
    QTest::newRow("Backup.mdb missing") << QByteArray() << QStringLiteral("找不到备份日志文件");
    QTest::newRow("not a SQLite file")
        << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) << QStringLiteral("文件 ");
}

void BackupDialogTest::unusableBackupLogAfterTheBackup()
{
    QFETCH(QByteArray, storeBytes);
    QFETCH(QString, errorStart);
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    QFile::remove(bed.backupLogFile());
    if (!storeBytes.isEmpty()) {
        QFile store(bed.backupLogFile());
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(storeBytes);
    }
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);

    // Asked first, before the server's work: Yes backs up all the same.
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = true});
    // The backup is in the file: the button and the pointer are back before the log row.
    std::optional<BusyState> whileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Exclamation,
                     .title = QStringLiteral("信息提示"),
                     .whileShown = [&] { whileTold = busyState(open); }});
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(whileTold, std::optional<BusyState>(BusyState{true, false}));
    QCOMPARE(prompter.calls().size(), 2); // the question, no success message
    const QString question = prompter.calls().at(0).text;
    QVERIFY2(question.startsWith(QStringLiteral("备份日志无法写入:\r\n") + errorStart),
             qPrintable(question));
    const QString text = prompter.calls().at(1).text;
    QVERIFY2(text.startsWith(errorStart), qPrintable(text));
    QVERIFY2(text.contains(bed.backupLogFile()), qPrintable(text));
    const QString file = bed.backupFolder() + fixedFileName(kZt1);
    QVERIFY(QFile::exists(file)); // the backup was made
    QCOMPARE(bed.headerOnly(file).size(), size_t(1));
    if (storeBytes.isEmpty()) {
        QVERIFY(!QFile::exists(bed.backupLogFile())); // never created
    } else {
        QFile store(bed.backupLogFile());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(store.readAll(), storeBytes); // never overwritten
    }
    QVERIFY(open.backupButton()->isEnabled());
}

void BackupDialogTest::unusableBackupLogAnsweredNoBacksUpNothing()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    {
        QFile store(bed.backupLogFile());
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write("not a log");
    }
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);
    prompter.expect({.kind = PromptKind::YesNo, .answerYes = false});
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 1);
    QVERIFY(!QFile::exists(bed.backupFolder() + fixedFileName(kZt1)));
    QVERIFY(open.backupButton()->isEnabled());
}

void BackupDialogTest::settingLoadedOnOpening_data()
{
    QTest::addColumn<std::optional<QByteArray>>("content"); // nullopt: no file
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("error");
    QTest::newRow("marker as written")
        << std::optional<QByteArray>("[BackupFilePath:]\r\n/srv/a/\r\n") << "/srv/a/" << false;
    QTest::newRow("marker in other case")
        << std::optional<QByteArray>("[BACKUPFILEPATH:]\r\n/srv/b/\r\n") << "/srv/b/" << false;
    QTest::newRow("marker with trailing space")
        << std::optional<QByteArray>("[BackupFilePath:] \r\n/srv/c/\r\nlast\r\n") << "last"
        << false;
    QTest::newRow("no marker") << std::optional<QByteArray>("first\r\n/srv/d/\r\n") << "/srv/d/"
                               << false;
    QTest::newRow("value as it stands, spaces kept")
        << std::optional<QByteArray>("[BackupFilePath:]\r\n /srv/f/ \r\n") << " /srv/f/ " << false;
    QTest::newRow("missing file") << std::optional<QByteArray>() << QString() << false;
    QTest::newRow("marker on the last line")
        << std::optional<QByteArray>("/srv/e/\r\n[BackupFilePath:]\r\n") << QString() << true;
}

void BackupDialogTest::settingLoadedOnOpening()
{
    QFETCH(std::optional<QByteArray>, content);
    QFETCH(QString, folder);
    QFETCH(bool, error);
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    if (content)
        bed.writeSetting(*content);
    ScriptedPrompter prompter;
    if (error)
        prompter.expect({.kind = PromptKind::Message,
                         .icon = PromptIcon::Exclamation,
                         .title = QStringLiteral("错误提示")});
    OpenDialog open(bed, prompter);
    QVERIFY(prompter.allAnswered());
    if (error) {
        const QString text = prompter.calls().at(0).text;
        QVERIFY2(text.contains(QStringLiteral("TarnelConfig.ini")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\r\n")));
    }
    QCOMPARE(open.folder()->text(), folder);
    QCOMPARE(open.accountSets()->count(), 1); // the lists come first
}

void BackupDialogTest::registryFailureWhileOpeningLeavesTheFolderEmpty()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.run(QStringLiteral("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'ZT003', NULL)"));
    bed.writeSetting("[BackupFilePath:]\r\n/srv/a/\r\n");
    ScriptedPrompter prompter;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Exclamation,
                     .title = QStringLiteral("错误提示")});
    OpenDialog open(bed, prompter);
    QVERIFY(prompter.allAnswered());
    QVERIFY(prompter.calls().at(0).text.contains(QStringLiteral("\r\n")));
    QCOMPARE(open.accountSets()->count(), 1); // the rows before the failure
    QCOMPARE(open.databases()->count(), 1);
    QVERIFY(open.folder()->text().isEmpty());
}

void BackupDialogTest::closeButtonSavesTheTrimmedFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("trimmed") << "  /srv/b/  " << QByteArray("[BackupFilePath:]\r\n/srv/b/\r\n")
                             << false;
    QTest::newRow("empty saves an empty line")
        << QString() << QByteArray("[BackupFilePath:]\r\n\r\n") << false;
    QTest::newRow("spaces only") << "   " << QByteArray("[BackupFilePath:]\r\n\r\n") << false;
    QTest::newRow("Chinese folder in GB18030")
        << QStringLiteral("D:\\备份\\")
        << QByteArray("[BackupFilePath:]\r\nD:\\\xB1\xB8\xB7\xDD\\\r\n") << false;
    QTest::newRow("Esc is the close button")
        << " /srv/esc/" << QByteArray("[BackupFilePath:]\r\n/srv/esc/\r\n") << true;
}

void BackupDialogTest::closeButtonSavesTheTrimmedFolder()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    QFETCH(bool, byEscape);
    BackupTestBed bed;
    bed.writeSetting("[BackupFilePath:]\r\n/old/\r\nextra\r\n");
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(typed);
    if (byEscape)
        QTest::keyClick(open.dialog.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(open.closeButton(), Qt::LeftButton);
    QVERIFY(!open.dialog->isVisible());
    QCOMPARE(open.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(bed.readSetting().value_or("(missing)"), saved);
    QVERIFY(prompter.calls().isEmpty());
}

void BackupDialogTest::closeBoxSavesNothing()
{
    BackupTestBed bed;
    ScriptedPrompter prompter;
    {
        OpenDialog open(bed, prompter);
        open.folder()->setText(QStringLiteral("/typed/"));
        QVERIFY(open.dialog->close());
    }
    QVERIFY(!bed.readSetting().has_value());

    bed.writeSetting("[BackupFilePath:]\r\n/kept/\r\n");
    OpenDialog open(bed, prompter);
    open.folder()->setText(QStringLiteral("/typed/"));
    QVERIFY(open.dialog->close());
    QCOMPARE(bed.readSetting().value_or(""), QByteArray("[BackupFilePath:]\r\n/kept/\r\n"));
}

void BackupDialogTest::whileBackingUpTheDialogIsBusyAndCannotClose()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.sandbox().runControl("SANDBOX DELAY N'BACKUP%' 1500");
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);

    // What the server reported while the backup ran (the dialog's own reset and final value
    // fall outside that window).
    QList<int> percents;
    connect(open.progress(), &QProgressBar::valueChanged, this, [&](int value) {
        if (open.dialog->isBackingUp() && value > 0)
            percents << value;
    });
    bool sawBusy = false;
    bool closeRefused = false;
    QTimer probe;
    probe.setInterval(100);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!open.dialog->isBackingUp())
            return;
        sawBusy = !open.backupButton()->isEnabled() && QApplication::overrideCursor() &&
                  QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        open.dialog->close();
        open.dialog->reject();
        closeRefused = open.dialog->isVisible();
        emit open.backupButton()->clicked(); // a second backup must not start meanwhile
    });
    probe.start();

    prompter.expectInformation(QStringLiteral("备份账套 北京总公司 成功!") + kVerified);
    open.clickBackup();
    probe.stop();
    QVERIFY(prompter.allAnswered());
    QVERIFY(sawBusy);
    QVERIFY(closeRefused);
    QVERIFY(open.dialog->isVisible());
    QVERIFY(open.backupButton()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY2(!percents.isEmpty(), "no percent complete reached the progress bar");
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QVERIFY(percents.size() >= 2); // steps before the end, not only the final value
    QCOMPARE(percents.last(), 100);
    QCOMPARE(bed.logRows().size(), size_t(1));
    QVERIFY(!open.dialog->isBackingUp());
    QCOMPARE(bed.sandbox().countStatementsStartingWith("BACKUP DATABASE"), 1);
}

void BackupDialogTest::unreachableServerAtTheClick()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);
    bed.sandbox().stop();

    // The connection check speaks first; the backup goes on regardless and fails.
    prompter.expectInformation(QStringLiteral("与服务器 ") + bed.session().serverName() +
                               QStringLiteral(" 连接失败，请重新进行服务器连接."));
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Exclamation,
                     .title = QStringLiteral("信息提示")});
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QVERIFY(prompter.calls().at(1).text.contains(QStringLiteral("\r\n")));
    QVERIFY(bed.logRows().empty());
    QVERIFY(open.backupButton()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

// The road of one typical request: the menu's backup command, the connection check, the
// dialog on the program directory's files, the backup, the log row, the closing.
void BackupDialogTest::backupFromTheMainWindowMenu()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    bed.writeSetting(QByteArray("[BackupFilePath:]\r\n") + bed.backupFolder().toUtf8() + "\r\n");
    ScriptedPrompter prompter;
    ui::MainWindow mainWindow(bed.session(), prompter);
    mainWindow.enableServerCommands();
    mainWindow.show();

    bool sawDialog = false;
    auto backupDialog = whenModalNamed(QStringLiteral("frmBackupDB"), [&](QWidget* modal) {
        sawDialog = true;
        QCOMPARE(modal->parentWidget(), &mainWindow);
        QCOMPARE(mainWindow.statusPanelText(3), QStringLiteral("当前操作:备份数据库"));
        auto* accountSets = modal->findChild<QComboBox*>(QStringLiteral("cboDatabaseList"));
        auto* folder = modal->findChild<QLineEdit*>(QStringLiteral("txtBackupFileName"));
        QCOMPARE(folder->text(), bed.backupFolder());
        accountSets->setCurrentIndex(0);
        prompter.expectInformation(QStringLiteral("备份账套 北京总公司 成功!") + kVerified);
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdBackup")),
                          Qt::LeftButton);
        folder->setText(QStringLiteral("/next/time/"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                          Qt::LeftButton);
    });
    mainWindow.menuAction(ui::Command::Backup)->trigger();
    CORVANE_VERIFY_MODAL(backupDialog);
    QVERIFY(sawDialog);
    QVERIFY(prompter.allAnswered());

    const auto rows = bed.logRows();
    QCOMPARE(rows.size(), size_t(1));
    QVERIFY(QFile::exists(rows[0].filePath));
    QVERIFY(rows[0].filePath.startsWith(bed.backupFolder() + kZt1 + QLatin1Char('_')));
    QCOMPARE(rows[0].accountSetName, kName1);
    QCOMPARE(rows[0].operatorName, QStringLiteral("sa"));
    QCOMPARE(bed.readSetting().value_or(""), QByteArray("[BackupFilePath:]\r\n/next/time/\r\n"));
}

void BackupDialogTest::verifyCheckBoxIsTickedUnderTheFileNameAndRemembered()
{
    BackupTestBed bed;
    const QString ini = bed.home() + QStringLiteral("corvane.ini");
    ScriptedPrompter prompter;
    {
        OpenDialog open(bed, prompter);
        QCOMPARE(open.verify()->text(), QStringLiteral("备份后校验备份文件"));
        QVERIFY(open.verify()->isChecked());
        QVERIFY(open.verify()->geometry().top() > open.fileName()->geometry().bottom());
        QCOMPARE(open.verify()->geometry().left(), open.fileName()->geometry().left());
        QTest::mouseClick(open.verify(), Qt::LeftButton, {},
                          QPoint(6, open.verify()->height() / 2)); // on the box, not the row
        QVERIFY(!open.verify()->isChecked());
    }
    {
        const QSettings settings(ini, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Backup/VerifyAfterBackup")).toBool(), false);
    }
    {
        OpenDialog open(bed, prompter);
        QVERIFY(!open.verify()->isChecked());
        open.verify()->setChecked(true);
    }
    OpenDialog open(bed, prompter);
    QVERIFY(open.verify()->isChecked());
    QVERIFY(prompter.calls().isEmpty());
}

void BackupDialogTest::withoutVerificationNothingIsVerified()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);
    open.verify()->setChecked(false);
    prompter.expectInformation(QStringLiteral("备份账套 北京总公司 成功!"));
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(bed.sandbox().countStatementsStartingWith("RESTORE VERIFYONLY"), 0);
    QCOMPARE(bed.logRows().size(), size_t(1));
}

void BackupDialogTest::aFailedVerificationIsToldAfterTheBackupIsLogged()
{
    BackupTestBed bed;
    bed.createAccountSets({{kZt1, kName1}});
    ScriptedPrompter prompter;
    OpenDialog open(bed, prompter);
    open.folder()->setText(bed.backupFolder());
    open.accountSets()->setCurrentIndex(0);
    bed.sandbox().runControl("SANDBOX FAIL NEXT N'RESTORE VERIFYONLY%' ERROR 3189 MESSAGE "
                             "N'Damage to the backup set was detected.'");
    std::optional<QString> told;
    size_t rowsWhileTold = 0;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Exclamation,
                     .title = QStringLiteral("信息提示"),
                     .whileShown = [&] {
                         told = prompter.calls().back().text;
                         rowsWhileTold = bed.logRows().size();
                     }});
    open.clickBackup();
    QVERIFY(prompter.allAnswered());
    QVERIFY(told);
    QCOMPARE(rowsWhileTold, size_t(1)); // logged before the operator hears of the failure
    QVERIFY2(told->startsWith(QStringLiteral(
                 "账套 北京总公司 已备份并记入备份日志, 但备份文件没有通过校验:\r\n")),
             qPrintable(*told));
    QVERIFY(told->contains(QStringLiteral("Damage to the backup set was detected.")));
    QCOMPARE(bed.logRows().size(), size_t(1));
    QVERIFY(QFile::exists(bed.backupFolder() + fixedFileName(kZt1)));
}

int main(int argc, char** argv)
{
    // Loopback only: discovery never broadcasts from a test.
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BackupDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "backup_dialog_test.moc"
