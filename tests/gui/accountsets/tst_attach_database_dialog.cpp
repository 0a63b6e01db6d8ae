// frmAttachDatabase against a sandbox server, with scripted answers to every prompt.

#include "account_sets_test_bed.h"
#include "accountsets/account_set_dialog_texts.h"
#include "accountsets/attach_database_dialog.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "core/accountsets/attach_log.h"
#include "core/text/gb18030_text.h"
#include "modal_helpers.h"
#include "scripted_prompter.h"
#include "ui/qt_prompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <optional>

using namespace corvane;
using namespace corvane::testing;
using corvane::ui::AttachDatabaseDialog;
using corvane::ui::PromptIcon;

namespace {

struct AttachDialog : OpenDialog<AttachDatabaseDialog>
{
    using ShownDialog::ShownDialog;
    QLineEdit* dataFile() const { return control<QLineEdit>("txtMDF"); }
    QLineEdit* logFile() const { return control<QLineEdit>("txtLDF"); }
    QLineEdit* accountSetName() const { return control<QLineEdit>("txtZTName"); }
    QLineEdit* databaseName() const { return control<QLineEdit>("txtDatabseName"); }
    QPlainTextEdit* logView() const { return control<QPlainTextEdit>("Text1"); }
    QPushButton* attachButton() const { return control<QPushButton>("cmdAttach"); }
    QPushButton* saveButton() const { return control<QPushButton>("Command5"); }
    QPushButton* closeButton() const { return control<QPushButton>("Command7"); }
    void fill(const QString& data, const QString& log, const QString& accountSet,
              const QString& database) const
    {
        dataFile()->setText(data);
        logFile()->setText(log);
        accountSetName()->setText(accountSet);
        databaseName()->setText(database);
    }
    void clickAttach() const { QTest::mouseClick(attachButton(), Qt::LeftButton); }
    QStringList logLines() const { return dialog->executionLog().split(QStringLiteral("\r\n")); }
};

QString header(AccountSetsTestBed& bed, const QString& database)
{
    return attachLogHeader(bed.session().serverName(), database, kFixedNow);
}

QString failed(const QString& typed)
{
    return QStringLiteral("数据库 ") + typed + QStringLiteral(" 绑定失败!");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class AttachDatabaseDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensWithItsControls();
    void checksRunInOrderAndMoveTheFocus_data();
    void checksRunInOrderAndMoveTheFocus();
    void takenNameLeavesTheLog_data();
    void takenNameLeavesTheLog();
    void filePickers_data();
    void filePickers();
    void attachSucceedsAndTheLogReadsNewestLineFirst();
    void fileThatIsNoDatabaseIsTheServersWordInTheLog();
    void everyErrorRecordOnItsOwnLine();
    void registrationFailureLeavesItAttachedAndSaysSo();
    void missingLogFileAnsweredNoLeavesNothing();
    void missingLogFileAnsweredYesAttachesWithANewLog();
    void rebuildQuestionDefaultsToNo();
    void savingTheLog_data();
    void savingTheLog();
    void whileAttachingTheLogSaysSoAndTheDialogCannotClose();
    void closeButtonResetsOnlyTheOperationPanel_data();
    void closeButtonResetsOnlyTheOperationPanel();
    void attachFromTheMainWindowMenu();

private:
    std::optional<AccountSetsTestBed> m_bed;
};

void AttachDatabaseDialogTest::init()
{
    m_bed.reset();
    m_bed.emplace();
}

void AttachDatabaseDialogTest::opensWithItsControls()
{
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    QCOMPARE(open.dialog->objectName(), QStringLiteral("frmAttachDatabase"));
    QCOMPARE(open.dialog->windowTitle(), QStringLiteral("绑定数据库"));
    QStringList labels;
    for (const QLabel* label : open.dialog->findChildren<QLabel*>())
        labels << label->text();
    for (const QString& expected :
         {QStringLiteral("数据MDF文件"), QStringLiteral("数据LDF文件"), QStringLiteral("账套名称"),
          QStringLiteral("数据库名称"), QStringLiteral("注意：数据库名称不能是中文字符!"),
          QStringLiteral("执行情况:"),
          QStringLiteral("两个文件由服务器在它自己的机器上打开: 请填写服务器上的路径。")})
        QVERIFY2(labels.contains(expected), qPrintable(labels.join(QLatin1Char('|'))));
    QCOMPARE(open.control<QLabel>("Label6")->text(),
             QStringLiteral("注意：数据库名称不能是中文字符!"));
    QCOMPARE(open.attachButton()->text(), QStringLiteral("绑    定(&B)"));
    QVERIFY(open.attachButton()->isDefault());
    QCOMPARE(open.saveButton()->text(), QStringLiteral("保存到文件"));
    QCOMPARE(open.closeButton()->text(), QStringLiteral("关    闭(&X)"));
    QVERIFY(open.control<QToolButton>("Command1")->text().isEmpty());
    QVERIFY(open.control<QToolButton>("Command2")->text().isEmpty());
    QVERIFY(open.logView()->isReadOnly());
    QVERIFY(open.logView()->toPlainText().isEmpty());
    QVERIFY(prompter.calls().isEmpty()); // no connection check on opening
}

void AttachDatabaseDialogTest::checksRunInOrderAndMoveTheFocus_data()
{
    QTest::addColumn<QString>("boxes"); // MDF|LDF|account set|database
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("all empty: the data file first") << "|||"
                                                    << "请选择或输入数据MDF文件"
                                                    << "txtMDF";
    QTest::newRow("a data file alone") << "/x/a.mdf| |甲|ZT1"
                                       << "请选择或输入数据LDF文件"
                                       << "txtLDF";
    QTest::newRow("account set only spaces") << "/x/a.mdf|/x/a.ldf|  |"
                                             << "请输入账套名称"
                                             << "txtZTName";
    QTest::newRow("database empty") << "/x/a.mdf|/x/a.ldf|甲|"
                                    << "请输入数据库名称"
                                    << "txtDatabseName";
}

void AttachDatabaseDialogTest::checksRunInOrderAndMoveTheFocus()
{
    QFETCH(QString, boxes);
    const QStringList box = boxes.split(QLatin1Char('|'));
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(box[0], box[1], box[2], box[3]);
    open.closeButton()->setFocus();
    prompter.expectInformation(message);
    open.clickAttach();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().size(), 1);
    QCOMPARE(open.focusName(), focus);
    QVERIFY(open.dialog->executionLog().isEmpty());
    QVERIFY(!m_bed->anyStatementContains(QStringLiteral("FOR ATTACH")));
}

void AttachDatabaseDialogTest::takenNameLeavesTheLog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("another letter case") << " ZTCASE "
                                         << "ZTCASE";
    QTest::newRow("MASTER") << "MASTER"
                            << "MASTER";
}

void AttachDatabaseDialogTest::takenNameLeavesTheLog()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    m_bed->createDatabase(QStringLiteral("ZtCase"));
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    // A log from an earlier, failed attach.
    const QString missing = m_bed->home() + QStringLiteral("missing");
    open.fill(missing + QStringLiteral(".mdf"), missing + QStringLiteral(".ldf"),
              QStringLiteral("甲"), QStringLiteral("ZT1"));
    prompter.expectInformation(failed(QStringLiteral("ZT1")));
    open.clickAttach();
    const QString earlier = open.dialog->executionLog();
    QVERIFY(!earlier.isEmpty());

    open.databaseName()->setText(typed);
    open.accountSetName()->setFocus();
    prompter.expectInformation(QStringLiteral("数据库 ") + shown +
                               QStringLiteral(" 已经存在,请更换一个数据库名称"));
    open.clickAttach();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(open.dialog->executionLog(), earlier);
    QCOMPARE(open.focusName(), QStringLiteral("cmdAttach")); // the click's, not moved
}

void AttachDatabaseDialogTest::filePickers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<std::optional<QString>>("chosen");
    const auto path = std::optional<QString>(QStringLiteral("/srv/data/zt1.mdf"));
    QTest::newRow("data file") << "Command1"
                               << "txtMDF"
                               << "MDF Files(*.mdf);;All Files (*)" << path;
    QTest::newRow("data file cancelled")
        << "Command1"
        << "txtMDF"
        << "MDF Files(*.mdf);;All Files (*)" << std::optional<QString>();
    QTest::newRow("log file") << "Command2"
                              << "txtLDF"
                              << "LDF Files(*.ldf);;All Files (*)"
                              << std::optional<QString>(QStringLiteral("/srv/data/zt1_log.ldf"));
    QTest::newRow("log file cancelled")
        << "Command2"
        << "txtLDF"
        << "LDF Files(*.ldf);;All Files (*)" << std::optional<QString>();
}

void AttachDatabaseDialogTest::filePickers()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QString, filter);
    QFETCH(std::optional<QString>, chosen);
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    auto* edit = open.control<QLineEdit>(qPrintable(box));
    edit->setText(QStringLiteral("typed before"));
    prompter.expectOpenFile(chosen);
    QTest::mouseClick(open.control<QToolButton>(qPrintable(button)), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().at(0).filter, filter);
    QVERIFY(prompter.calls().at(0).startDir.isEmpty());
    QCOMPARE(edit->text(), chosen.value_or(QString())); // cancelling empties the box
    // A path in a folder this machine has: the picker opens there.
    edit->setText(m_bed->home() + QStringLiteral("zt1.mdf"));
    prompter.expectOpenFile(std::nullopt);
    QTest::mouseClick(open.control<QToolButton>(qPrintable(button)), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(prompter.calls().at(1).startDir, m_bed->home());
}

void AttachDatabaseDialogTest::attachSucceedsAndTheLogReadsNewestLineFirst()
{
    const QStringList files = m_bed->detachedFiles(QStringLiteral("SrcDb"));
    QCOMPARE(files.size(), 2);
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(QStringLiteral(" ") + files[0], files[1] + QStringLiteral("  "),
              QStringLiteral(" 乙账套 "), QStringLiteral("  ZT201 "));
    std::optional<QString> logWhileTold;
    prompter.expect({.kind = PromptKind::Message,
                     .icon = PromptIcon::Information,
                     .title = QStringLiteral("信息提示"),
                     .text = QStringLiteral("数据库 ZT201 绑定成功!"),
                     .whileShown = [&] { logWhileTold = open.dialog->executionLog(); }});
    open.clickAttach();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(logWhileTold, std::optional<QString>(QString())); // the log follows the message

    const QStringList lines = open.logLines();
    QCOMPARE(lines.first(), QStringLiteral("数据库 ZT201 绑定成功!"));
    QCOMPARE(
        lines.mid(lines.size() - 4),
        QStringList({QStringLiteral("开始执行操作......"),
                     QStringLiteral("服务器:") + m_bed->session().serverName() +
                         QStringLiteral("     绑定数据库:ZT201"),
                     QStringLiteral("当前时间:") + lines.at(lines.size() - 2).mid(5), QString()}));
    QVERIFY(open.dialog->executionLog().endsWith(QStringLiteral("\r\n\r\n") +
                                                 header(*m_bed, QStringLiteral("ZT201"))));
    QCOMPARE(
        open.logView()->toPlainText(),
        QString(open.dialog->executionLog()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(m_bed->registryRows(), QStringList{QStringLiteral("ZT201|乙账套")});
    QCOMPARE(m_bed->databaseFiles(QStringLiteral("ZT201")).size(), 2);
    QCOMPARE(open.databaseName()->text(), QStringLiteral("  ZT201 ")); // boxes keep their text
}

void AttachDatabaseDialogTest::fileThatIsNoDatabaseIsTheServersWordInTheLog()
{
    const QString notData = m_bed->home() + QStringLiteral("notes.mdf");
    const QString notLog = m_bed->home() + QStringLiteral("notes.ldf");
    for (const QString& path : {notData, notLog}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just some text, not a database\n");
    }
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(notData, notLog, QStringLiteral("甲"), QStringLiteral(" zt202 "));
    prompter.expectInformation(failed(QStringLiteral(" zt202 "))); // as typed
    open.clickAttach();
    QVERIFY(prompter.allAnswered()); // no question: the answer is about the data file

    const QStringList lines = open.logLines();
    QVERIFY2(lines.size() > 2, qPrintable(open.dialog->executionLog()));
    QVERIFY2(lines[0].contains(notData), qPrintable(lines[0]));
    bool ok = false;
    QVERIFY(lines[1].toInt(&ok) > 0 && ok);
    QVERIFY(open.dialog->executionLog().endsWith(header(*m_bed, QStringLiteral("zt202"))));
    QVERIFY(!open.dialog->executionLog().contains(QStringLiteral("绑定成功")));
    QVERIFY(m_bed->registryRows().isEmpty());
}

// The data file of one database with the log of another: the server answers 5173 and 1813, and
// the log keeps both, each followed by its number.
void AttachDatabaseDialogTest::everyErrorRecordOnItsOwnLine()
{
    const QStringList a = m_bed->detachedFiles(QStringLiteral("DbA"));
    const QStringList b = m_bed->detachedFiles(QStringLiteral("DbB"));
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(a[0], b[1], QStringLiteral("甲"), QStringLiteral("ZT203"));
    prompter.expectInformation(failed(QStringLiteral("ZT203")));
    open.clickAttach();
    QVERIFY(prompter.allAnswered());
    const QStringList lines = open.logLines();
    QVERIFY2(lines.size() >= 8, qPrintable(open.dialog->executionLog()));
    QVERIFY(lines[0].contains(QStringLiteral("do not match the primary file")));
    QCOMPARE(lines[1], QStringLiteral("5173"));
    QVERIFY(lines[2].contains(QStringLiteral("Could not open new database 'ZT203'")));
    QCOMPARE(lines[3], QStringLiteral("1813"));
    QCOMPARE(lines.mid(4).join(QStringLiteral("\r\n")), header(*m_bed, QStringLiteral("ZT203")));
}

void AttachDatabaseDialogTest::registrationFailureLeavesItAttachedAndSaysSo()
{
    const QStringList files = m_bed->detachedFiles(QStringLiteral("SrcDb"));
    m_bed->sandbox().runControl("SANDBOX FAIL NEXT N'INSERT INTO ZTDB%' ERROR 229 MESSAGE N'The "
                                "INSERT permission was denied on the object ''ZTDB''.'");
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(files[0], files[1], QStringLiteral("甲"), QStringLiteral(" ZT204"));
    const QString notRegistered = QStringLiteral("数据库 ZT204 已创建, 但没有登记为账套");
    prompter.expectInformation(failed(QStringLiteral(" ZT204")) + QStringLiteral("\r\n") +
                               notRegistered);
    open.clickAttach();
    QVERIFY(prompter.allAnswered());
    const QStringList lines = open.logLines();
    QVERIFY(lines[0].endsWith(QStringLiteral("The INSERT permission was denied on the object "
                                             "'ZTDB'.")));
    QCOMPARE(lines[1], QStringLiteral("229"));
    QCOMPARE(lines[2], notRegistered);
    QCOMPARE(m_bed->databaseFiles(QStringLiteral("ZT204")).size(), 2);
    QVERIFY(m_bed->registryRows().isEmpty());
}

void AttachDatabaseDialogTest::missingLogFileAnsweredNoLeavesNothing()
{
    const QStringList files = m_bed->detachedFiles(QStringLiteral("SrcDb"));
    QVERIFY(QFile::remove(files[1]));
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(files[0], QStringLiteral(" ") + files[1], QStringLiteral("甲"),
              QStringLiteral("ZT205"));
    std::optional<QString> logWhileAsked;
    prompter.expectInformation(failed(QStringLiteral("ZT205")));
    prompter.expect({.kind = PromptKind::YesNo,
                     .title = QStringLiteral("信息提示"),
                     .text = ui::accountsets::rebuildLogQuestion(files[1]),
                     .answerYes = false,
                     .whileShown = [&] { logWhileAsked = open.dialog->executionLog(); }});
    open.clickAttach();
    QVERIFY(prompter.allAnswered());
    QVERIFY(prompter.calls().at(1).defaultNo);                   // Enter must not rebuild the log
    QVERIFY(logWhileAsked && logWhileAsked->contains(files[1])); // the server's word is shown
    QVERIFY(logWhileAsked->contains(QStringLiteral("\r\n5120\r\n")));
    QCOMPARE(open.dialog->executionLog(), *logWhileAsked);
    QVERIFY(m_bed->databaseFiles(QStringLiteral("ZT205")).isEmpty());
    QVERIFY(m_bed->registryRows().isEmpty());
    QVERIFY(!m_bed->anyStatementContains(QStringLiteral("ATTACH_REBUILD_LOG")));
}

void AttachDatabaseDialogTest::missingLogFileAnsweredYesAttachesWithANewLog()
{
    const QStringList files = m_bed->detachedFiles(QStringLiteral("SrcDb"));
    QVERIFY(QFile::remove(files[1]));
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(files[0], files[1], QStringLiteral("丙"), QStringLiteral("ZT206"));
    QString firstLog;
    prompter.expectInformation(failed(QStringLiteral("ZT206")));
    prompter.expect({.kind = PromptKind::YesNo,
                     .text = ui::accountsets::rebuildLogQuestion(files[1]),
                     .answerYes = true,
                     .whileShown = [&] { firstLog = open.dialog->executionLog(); }});
    prompter.expectInformation(QStringLiteral("数据库 ZT206 绑定成功!"));
    open.clickAttach();
    QVERIFY(prompter.allAnswered());
    QVERIFY(prompter.calls().at(1).defaultNo);
    QCOMPARE(m_bed->registryRows(), QStringList{QStringLiteral("ZT206|丙")});
    const QStringList attached = m_bed->databaseFiles(QStringLiteral("ZT206"));
    QCOMPARE(attached.size(), 2);
    QCOMPARE(attached[0].section(QLatin1Char('|'), 2), files[0]);
    const QString newLog = attached[1].section(QLatin1Char('|'), 2);
    QVERIFY(QFile::exists(newLog));
    QVERIFY(
        m_bed->anyStatementContains(QStringLiteral("CREATE DATABASE [ZT206] ON (FILENAME = N'") +
                                    files[0] + QStringLiteral("') FOR ATTACH_REBUILD_LOG")));
    // Newest first: the rebuilt attach, then the failed one that led to it.
    const QString log = open.dialog->executionLog();
    QVERIFY(log.startsWith(QStringLiteral("数据库 ZT206 绑定成功!\r\n")));
    QVERIFY(log.endsWith(QStringLiteral("\r\n") + firstLog));

    const QString rebuiltPart = log.left(log.size() - firstLog.size());
    QVERIFY2(rebuiltPart.contains(newLog, Qt::CaseInsensitive), qPrintable(rebuiltPart));
}

// The question of the rebuild is the one the operator must not answer by pressing Enter.
void AttachDatabaseDialogTest::rebuildQuestionDefaultsToNo()
{
    ui::QtPrompter prompter;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    auto script = whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        defaultButton = box->standardButton(box->defaultButton());
        QCOMPARE(box->windowTitle(), QStringLiteral("信息提示"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QTest::keyClick(box, Qt::Key_Return);
    });
    const bool answer = prompter.questionDefaultNo(nullptr, QStringLiteral("只绑定数据文件?"));
    CORVANE_VERIFY_MODAL(script);
    QCOMPARE(defaultButton, QMessageBox::No);
    QVERIFY(!answer);
}

void AttachDatabaseDialogTest::savingTheLog_data()
{
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<QString>("target"); // "" cancels; relative to the bed's home
    QTest::addColumn<bool>("writable");
    QTest::newRow("the log in GB18030 with CR LF") << true << "log.txt" << true;
    QTest::newRow("empty log, empty file") << false << "empty.txt" << true;
    QTest::newRow("cancel writes nothing") << true << "" << true;
    QTest::newRow("folder that cannot be written") << true << "afile/log.txt" << false;
}

void AttachDatabaseDialogTest::savingTheLog()
{
    QFETCH(bool, withLog);
    QFETCH(QString, target);
    QFETCH(bool, writable);
    {
        QFile blocker(m_bed->home() + QStringLiteral("afile")); // a file where a folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    if (withLog) {
        const QString missing = m_bed->home() + QStringLiteral("缺少");
        open.fill(missing + QStringLiteral(".mdf"), missing + QStringLiteral(".ldf"),
                  QStringLiteral("甲"), QStringLiteral("ZT207"));
        prompter.expectInformation(failed(QStringLiteral("ZT207")));
        open.clickAttach();
        QVERIFY(!open.dialog->executionLog().isEmpty());
    }
    const QString path = target.isEmpty() ? QString() : m_bed->home() + target;
    prompter.expectSaveFile(target.isEmpty() ? std::optional<QString>() : path);
    if (!target.isEmpty() && writable)
        prompter.expectInformation(QStringLiteral("保存成功!"));
    if (!writable)
        prompter.expect({.kind = PromptKind::Message,
                         .icon = PromptIcon::Exclamation,
                         .title = QStringLiteral("错误提示")});
    QTest::mouseClick(open.saveButton(), Qt::LeftButton);
    QVERIFY(prompter.allAnswered());
    const PromptCall& picker = prompter.calls().at(withLog ? 1 : 0);
    QCOMPARE(picker.kind, PromptKind::SaveFile);
    QCOMPARE(picker.filter, QStringLiteral("*.txt (*.txt);;*.log (*.log);;All (*)"));

    if (target.isEmpty()) {
        QCOMPARE(prompter.calls().size(), withLog ? 2 : 1); // nothing said
        QCOMPARE(QDir(m_bed->home()).entryList({QStringLiteral("*.txt")}), QStringList());
        return;
    }
    if (!writable) {
        const QString text = prompter.calls().last().text;
        QVERIFY2(text.startsWith(QStringLiteral("执行情况没有保存到文件 ") + path +
                                 QStringLiteral("\r\n")),
                 qPrintable(text));
        QVERIFY(text.size() > text.indexOf(QStringLiteral("\r\n")) + 2); // the reason
        QVERIFY(!QFile::exists(path));
        return;
    }
    const QByteArray expected =
        encodeGb18030(open.dialog->executionLog()).value(); // already CR LF lines
    QCOMPARE(readFile(path), expected);
    if (withLog) {
        QVERIFY(expected.contains("\r\n"));
        QVERIFY(!QString::fromUtf8(expected).contains(QStringLiteral("缺少"))); // not UTF-8
    }
}

void AttachDatabaseDialogTest::whileAttachingTheLogSaysSoAndTheDialogCannotClose()
{
    const QStringList files = m_bed->detachedFiles(QStringLiteral("SrcDb"));
    m_bed->sandbox().runControl("SANDBOX DELAY N'CREATE DATABASE%' 1500");
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    open.fill(files[0], files[1], QStringLiteral("甲"), QStringLiteral("ZT208"));
    QString shownMeanwhile;
    bool closeRefused = false;
    bool buttonEnabled = false;
    QTimer probe;
    probe.setInterval(100);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!open.dialog->isAttaching())
            return;
        shownMeanwhile = open.logView()->toPlainText();
        buttonEnabled = open.attachButton()->isEnabled();
        open.dialog->close();
        open.dialog->reject();
        closeRefused = open.dialog->isVisible();
        emit open.attachButton()->clicked(); // a second attach must not start meanwhile
    });
    probe.start();
    prompter.expectInformation(QStringLiteral("数据库 ZT208 绑定成功!"));
    open.clickAttach();
    probe.stop();
    QVERIFY(prompter.allAnswered());
    QCOMPARE(shownMeanwhile, QStringLiteral("开始执行操作......\n"));
    QVERIFY(buttonEnabled); // no button is disabled, no hourglass
    QVERIFY(closeRefused);
    QCOMPARE(m_bed->sandbox().countStatementsStartingWith("CREATE DATABASE"), 1);
}

void AttachDatabaseDialogTest::closeButtonResetsOnlyTheOperationPanel_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("close button") << false;
    QTest::newRow("Esc") << true;
}

void AttachDatabaseDialogTest::closeButtonResetsOnlyTheOperationPanel()
{
    QFETCH(bool, byEscape);
    m_bed->shell().panels = {QStringLiteral("服务器:x"), QStringLiteral("数据库:ZT1"),
                             QStringLiteral("当前操作:数据库绑定")};
    ScriptedPrompter prompter;
    AttachDialog open(*m_bed, prompter);
    if (byEscape)
        QTest::keyClick(open.dialog.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(open.closeButton(), Qt::LeftButton);
    QVERIFY(!open.dialog->isVisible());
    QCOMPARE(m_bed->shell().panels[1], QStringLiteral("数据库:ZT1"));
    QCOMPARE(m_bed->shell().panels[2], QStringLiteral("当前操作:NULL"));
    QVERIFY(prompter.calls().isEmpty());
}

void AttachDatabaseDialogTest::attachFromTheMainWindowMenu()
{
    const QStringList files = m_bed->detachedFiles(QStringLiteral("SrcDb"));
    ScriptedPrompter prompter;
    ui::MainWindow mainWindow(m_bed->session(), prompter);
    mainWindow.enableServerCommands();
    mainWindow.show();
    auto script = whenModalNamed(QStringLiteral("frmAttachDatabase"), [&](QWidget* modal) {
        QCOMPARE(modal->parentWidget(), &mainWindow);
        QCOMPARE(mainWindow.statusPanelText(3), QStringLiteral("当前操作:数据库绑定"));
        modal->findChild<QLineEdit*>(QStringLiteral("txtMDF"))->setText(files[0]);
        modal->findChild<QLineEdit*>(QStringLiteral("txtLDF"))->setText(files[1]);
        modal->findChild<QLineEdit*>(QStringLiteral("txtZTName"))->setText(QStringLiteral("甲"));
        modal->findChild<QLineEdit*>(QStringLiteral("txtDatabseName"))
            ->setText(QStringLiteral("ZT209"));
        prompter.expectInformation(QStringLiteral("数据库 ZT209 绑定成功!"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdAttach")),
                          Qt::LeftButton);
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Command7")),
                          Qt::LeftButton);
    });
    mainWindow.menuAction(ui::Command::Attach)->trigger();
    CORVANE_VERIFY_MODAL(script);
    QVERIFY(prompter.allAnswered());
    QCOMPARE(m_bed->registryRows(), QStringList{QStringLiteral("ZT209|甲")});
    QCOMPARE(mainWindow.statusPanelText(3), QStringLiteral("当前操作:NULL"));
}

int main(int argc, char** argv)
{
    // Loopback only: discovery never broadcasts from a test.
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AttachDatabaseDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_attach_database_dialog.moc"
