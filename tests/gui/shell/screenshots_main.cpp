// corvane-screenshots: draws the main window, the logon dialog (server list filled from a
// sandbox and its loopback discovery responder), the backup dialog, the create dialog (filled,
// and while the template is restored), the attach dialog after an attach, the restore wizard's
// pages and the check wizard's pages (one of them while its run goes on) into PNG files. Run
// under a display of the wanted size (scripts/screenshots.sh uses Xvfb):
//   corvane-screenshots OUTPUT_DIR SUFFIX
#include "accountsets/attach_database_dialog.h"
#include "accountsets/create_account_set_dialog.h"
#include "app/logon_dialog.h"
#include "app/main_window.h"
#include "backup/backup_dialog.h"
#include "checkwizard/check_options_page.h"
#include "checkwizard/choose_database_page.h"
#include "checkwizard/choose_tables_page.h"
#include "checkwizard/run_checks_page.h"
#include "core/backuplog/backup_log_store.h"
#include "core/check/check_wizard_state.h"
#include "core/session/server_session.h"
#include "core/settings/backup_path_setting.h"
#include "modal_helpers.h"
#include "restore/restore_from_file_page.h"
#include "restore/restore_from_log_page.h"
#include "restore/restore_source_page.h"
#include "sandbox_process.h"
#include "scripted_prompter.h"
#include "shell_fixture.h"
#include "test_connection.h"
#include "ui/qt_prompter.h"
#include "ui/qt_translation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace {

// The screen's pixels under the main window (dialogs and popups over it included); there is no
// window manager, so no frames.
bool saveScreen(const QWidget& window, const QString& path)
{
    QApplication::processEvents();
    QTest::qWait(150);
    const QRect area = window.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    const bool ok = shot.save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), shot.width(),
                shot.height());
    return ok;
}

void clickButton(QWidget* page, const char* name)
{
    QTest::mouseClick(page->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

// The check wizard's four pages over the main window, filled as an operator leaves them, and
// the last page once while its run goes on and once when it is done.
bool drawCheckWizard(corvane::ui::MainWindow& window, corvane::ServerSession& session,
                     corvane::ui::Prompter& prompter, corvane::testing::TestConnection& admin,
                     corvane::testing::SandboxProcess& sandbox, const QDir& out,
                     const QString& suffix)
{
    admin.execute(
        "USE [ZT001]; CREATE SCHEMA [gl]; "
        "CREATE TABLE [dbo].[Account] ([Id] int PRIMARY KEY, [Name] nvarchar(40) NULL); "
        "CREATE TABLE [gl].[Account] ([Id] int PRIMARY KEY, [Balance] int NULL); "
        "CREATE TABLE [gl].[Voucher] ([Id] int PRIMARY KEY, [Memo] nvarchar(40) NULL); "
        "CREATE TABLE [dbo].[Customer] ([Id] int PRIMARY KEY); "
        "CREATE TABLE [dbo].[科目余额] ([Id] int PRIMARY KEY); "
        "CREATE TABLE [dbo].[凭证分录] ([Id] int PRIMARY KEY); "
        "CREATE TABLE [dbo].[Inventory_Movement_History_By_Period] ([Id] int PRIMARY KEY); "
        "CREATE TABLE [dbo].[Supplier] ([Id] int PRIMARY KEY); "
        "CREATE TABLE [dbo].[Bank] ([Id] int PRIMARY KEY); "
        "CREATE TABLE [dbo].[Department] ([Id] int PRIMARY KEY); USE [master]");
    corvane::CheckWizardState state;
    window.setStatusPanel(3, QStringLiteral("当前操作:数据库查错"));
    corvane::ui::DialogContext context{
        .parent = &window,
        .shell = window,
        .prompter = prompter,
        .session = session,
        .places = session.places(),
        .delays = {.checkWizardStart = std::chrono::milliseconds(10)},
        .checkWizard = &state};
    const auto shot = [&](QWidget& page, const char* name) {
        page.show();
        const bool exposed = QTest::qWaitForWindowExposed(&page);
        return saveScreen(window, out.filePath(QLatin1String(name) + QLatin1Char('-') + suffix +
                                               QStringLiteral(".png"))) &&
               exposed;
    };
    bool ok = true;
    {
        corvane::ui::ChooseDatabasePage page(context);
        auto* list = page.findChild<QComboBox*>(QStringLiteral("cboDatabaseList"));
        list->setCurrentIndex(list->findText(QStringLiteral("ZT001")));
        ok = shot(page, "check-step1") && ok;
        clickButton(&page, "cmdNext");
    }
    {
        corvane::ui::ChooseTablesPage page(context);
        page.show(); // it reads the tables from a call its first show queues
        QCoreApplication::sendPostedEvents(&page, QEvent::MetaCall);
        auto* spare = page.findChild<QListView*>(QStringLiteral("lstSpare"));
        spare->selectionModel()->select(spare->model()->index(0, 0),
                                        QItemSelectionModel::ClearAndSelect);
        spare->selectionModel()->select(spare->model()->index(2, 0), QItemSelectionModel::Select);
        clickButton(&page, "cmdSelectSingle");
        spare->selectionModel()->select(spare->model()->index(3, 0),
                                        QItemSelectionModel::ClearAndSelect);
        ok = shot(page, "check-step2") && ok;
        clickButton(&page, "cmdSelectAll");
        clickButton(&page, "cmdNext");
    }
    {
        corvane::ui::CheckOptionsPage page(context);
        for (const char* box : {"chkReindex", "chkShrink", "chkCatalog"})
            page.findChild<QCheckBox*>(QLatin1String(box))->setChecked(true);
        page.findChild<QLineEdit*>(QStringLiteral("MaskEdBox1"))->setText(QStringLiteral("10"));
        ok = shot(page, "check-step3") && ok;
        clickButton(&page, "cmdNext");
    }
    {
        // Slow rebuilds, so that the picture catches the run among them.
        sandbox.runControl("SANDBOX DELAY N'ALTER INDEX%' 300");
        corvane::ui::RunChecksPage page(context);
        bool caught = false;
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, &page, [&] {
            if (caught || !page.isRunning() || page.report().count(QStringLiteral("重建 ")) < 4)
                return;
            caught = true;
            ok = saveScreen(
                     window,
                     out.filePath(QStringLiteral("check-step4-running-%1.png").arg(suffix))) &&
                 ok;
        });
        probe.start();
        page.show();
        ok = QTest::qWaitFor([&] { return page.hasRun(); }, 60000) && caught && ok;
        probe.stop();
        sandbox.runControl("SANDBOX CLEAR");
        ok = shot(page, "check-step4") && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvane::ui::installQtChineseTranslation(); // the boxes' buttons as the program shows them
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane-screenshots OUTPUT_DIR SUFFIX\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString suffix = QString::fromLocal8Bit(argv[2]);
    // Where a stopped server leaves the files the attach picture attaches; it outlives the demo
    // server, which writes them again when it stops.
    QTemporaryDir filesFolder;

    corvane::testing::TestBed bed(
        {.saPassword = "", // the opening probe (sa, empty password) gets in: the list fills
         .serverName = "DEMOSERVER",
         .ssrp = true,
         .ssrpExtra = {"BRANCHHOST\\ACCOUNTS", "FINANCE-SRV"}});
    corvane::testing::SandboxProcess& sandbox = bed.sandbox();
    auto sessionOwner = bed.newSession();
    corvane::ServerSession& session = *sessionOwner;
    corvane::testing::ScriptedPrompter prompter;
    prompter.setFailureHandler([](const QString&) {});
    corvane::ui::MainWindow window(session, prompter);
    window.show();
    bool ok = QTest::qWaitForWindowExposed(&window);
    {
        corvane::ui::LogonDialog dialog(session, prompter, window, &window);
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("txtPWD"));
        password->setText(QStringLiteral("password")); // shows the mask; cleared before logon
        dialog.show();
        ok = QTest::qWaitForWindowExposed(&dialog) && ok;
        ok = dialog.grab().save(out.filePath(QStringLiteral("logon-dialog-%1.png").arg(suffix))) &&
             ok;
        ok = saveScreen(window,
                        out.filePath(QStringLiteral("logon-over-main-%1.png").arg(suffix))) &&
             ok;
        // Opened list: every server the dialog found.
        auto* servers = dialog.findChild<QComboBox*>(QStringLiteral("cboSERVRList"));
        servers->showPopup();
        ok = saveScreen(window,
                        out.filePath(QStringLiteral("logon-server-list-%1.png").arg(suffix))) &&
             ok;
        servers->hidePopup();
        // A failed attempt, its message shown by the production prompter.
        password->setText(QStringLiteral("wrong"));
        QTest::mouseClick(dialog.findChild<QWidget*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        if (!prompter.calls().isEmpty()) {
            const QString failure = prompter.calls().last().text;
            const QString path =
                out.filePath(QStringLiteral("message-logon-failed-%1.png").arg(suffix));
            auto shot = corvane::testing::whenModalOpens([&](QWidget* box) {
                ok = saveScreen(window, path) && ok;
                box->close();
            });
            corvane::ui::QtPrompter().error(&dialog, failure);
            ok = shot.failure().isEmpty() && ok;
        }
        password->clear();
        // Log on so that the main window shows a server and its enabled commands.
        QTest::mouseClick(dialog.findChild<QWidget*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    }
    window.setStatusPanel(3, QStringLiteral("当前操作:NULL"));
    ok = saveScreen(window, out.filePath(QStringLiteral("main-window-%1.png").arg(suffix))) && ok;

    // The backup dialog with a registry of three account sets, two of one name, and one chosen.
    corvane::testing::TestConnection admin(sandbox.connectionString("sa", ""));
    admin.execute("CREATE DATABASE [ZT001]; CREATE DATABASE [ZT002]; CREATE DATABASE [ZT009]; "
                  "CREATE TABLE [ZTDB] ([ztid] int IDENTITY(1,1) PRIMARY KEY, "
                  "[dbname] nvarchar(128) NULL, [ztname] nvarchar(128) NULL); "
                  "INSERT INTO [ZTDB] ([dbname], [ztname]) VALUES (N'ZT001', N'总公司账套'), "
                  "(N'ZT002', N'分公司账套'), (N'ZT009', N'总公司账套')");
    window.setStatusPanel(3, QStringLiteral("当前操作:备份数据库"));
    const corvane::ui::DialogContext context{.parent = &window,
                                             .shell = window,
                                             .prompter = prompter,
                                             .session = session,
                                             .places = session.places()};
    corvane::ui::BackupDialog backup(context);
    backup.findChild<QLineEdit*>(QStringLiteral("txtBackupFileName"))
        ->setText(QStringLiteral("/srv/backups/"));
    backup.findChild<QComboBox*>(QStringLiteral("cboDatabaseList"))->setCurrentIndex(0);
    backup.show();
    ok = QTest::qWaitForWindowExposed(&backup) && ok;
    ok = saveScreen(window, out.filePath(QStringLiteral("backup-dialog-%1.png").arg(suffix))) && ok;
    backup.hide();

    // The create dialog with both names typed, then while the server restores the template.
    window.setStatusPanel(3, QStringLiteral("当前操作:创建账套"));
    {
        corvane::ui::CreateAccountSetDialog create(context);
        create.findChild<QLineEdit*>(QStringLiteral("txtZTName"))
            ->setText(QStringLiteral("北京分公司账套"));
        create.findChild<QLineEdit*>(QStringLiteral("txtDBName"))->setText(QStringLiteral("ZT003"));
        create.show();
        ok = QTest::qWaitForWindowExposed(&create) && ok;
        ok = saveScreen(window, out.filePath(QStringLiteral("create-dialog-%1.png").arg(suffix))) &&
             ok;
        sandbox.runControl("SANDBOX DELAY N'RESTORE DATABASE%' 3000");
        bool running = false;
        QTimer::singleShot(1500, &create, [&] {
            running = create.isCreating();
            ok = saveScreen(window,
                            out.filePath(QStringLiteral("create-running-%1.png").arg(suffix))) &&
                 running && ok;
        });
        QTest::mouseClick(create.findChild<QPushButton*>(QStringLiteral("cmdCreate")),
                          Qt::LeftButton);
        if (!running)
            std::printf("FAILED: the creation was not running when drawn\n");
    }

    // The attach dialog after attaching the files a stopped server left behind.
    QStringList files;
    {
        corvane::testing::TestBed other({.dataDir = filesFolder.path().toStdString()});
        other.trySql("CREATE DATABASE [FenGongSi]");
        other.trySql("CREATE TABLE dbo.Voucher (id int NOT NULL PRIMARY KEY)", "FenGongSi");
        other.trySql("CHECKPOINT", "FenGongSi");
        const auto rows = other.trySql("SELECT physical_name FROM sys.master_files WHERE "
                                       "database_id = DB_ID(N'FenGongSi') ORDER BY file_id");
        for (const auto& row : rows.rows)
            files << QString::fromStdString(row[0].value_or(""));
        other.sandbox().stop();
    }
    window.setStatusPanel(3, QStringLiteral("当前操作:数据库绑定"));
    corvane::ui::AttachDatabaseDialog attach(context);
    if (files.size() == 2) {
        attach.findChild<QLineEdit*>(QStringLiteral("txtMDF"))->setText(files[0]);
        attach.findChild<QLineEdit*>(QStringLiteral("txtLDF"))->setText(files[1]);
    }
    attach.findChild<QLineEdit*>(QStringLiteral("txtZTName"))
        ->setText(QStringLiteral("上海分公司账套"));
    attach.findChild<QLineEdit*>(QStringLiteral("txtDatabseName"))
        ->setText(QStringLiteral("ZT004"));
    attach.show();
    ok = QTest::qWaitForWindowExposed(&attach) && ok;
    QTest::mouseClick(attach.findChild<QPushButton*>(QStringLiteral("cmdAttach")), Qt::LeftButton);
    ok = saveScreen(window, out.filePath(QStringLiteral("attach-dialog-%1.png").arg(suffix))) && ok;
    // The restore wizard against two logged backups (the newer one a second set in its file).
    window.setStatusPanel(3, QStringLiteral("当前操作:恢复数据库"));
    const QString folder = session.places().directory() + QStringLiteral("backups/");
    QDir().mkpath(folder);
    corvane::saveBackupPath(folder, session.places().backupPathSetting());
    const QString first = folder + QStringLiteral("ZT001_0305080709.bak");
    const QString second = folder + QStringLiteral("ZT002_0306180000.bak");
    admin.execute(("BACKUP DATABASE [ZT001] TO DISK = N'" + first.toStdString() +
                   "'; BACKUP DATABASE [ZT001] TO DISK = N'" + first.toStdString() +
                   "'; BACKUP DATABASE [ZT002] TO DISK = N'" + second.toStdString() + "'"));
    const corvane::BackupLogStore log(session.places().backupLog());
    const auto logRow = [&](const QString& file, const QString& zt, const QString& db, int set,
                            const QDateTime& when) {
        corvane::BackupLogEntry entry;
        entry.filePath = file;
        entry.accountSetName = zt;
        entry.databaseName = db;
        entry.operatorName = QStringLiteral("sa");
        entry.position = set;
        entry.setDateTime(when);
        log.appendBackupLogEntry(entry);
    };
    logRow(first, QStringLiteral("总公司账套"), QStringLiteral("ZT001"), 1,
           QDateTime(QDate(2026, 3, 5), QTime(8, 7, 9)));
    logRow(second, QStringLiteral("分公司账套"), QStringLiteral("ZT002"), 1,
           QDateTime(QDate(2026, 3, 6), QTime(18, 0, 0)));
    logRow(first, QStringLiteral("总公司账套"), QStringLiteral("ZT001"), 2,
           QDateTime(QDate(2026, 3, 7), QTime(12, 30, 0)));
    {
        corvane::ui::RestoreSourcePage source(&window);
        source.show();
        ok = QTest::qWaitForWindowExposed(&source) && ok;
        ok =
            saveScreen(source, out.filePath(QStringLiteral("restore-source-%1.png").arg(suffix))) &&
            ok;
    }
    corvane::ui::DialogContext pageContext = context;
    {
        corvane::ui::RestoreFromLogPage page(pageContext);
        page.show();
        ok = QTest::qWaitForWindowExposed(&page) && ok;
        ok = QTest::qWaitFor([&] { return page.contentsSettled(); }, 5000) && ok;
        ok =
            saveScreen(page, out.filePath(QStringLiteral("restore-from-log-%1.png").arg(suffix))) &&
            ok;
        // As a new account set: the boxes enabled and filled.
        page.findChild<QRadioButton*>(QStringLiteral("Option2"))->setChecked(true);
        page.findChild<QLineEdit*>(QStringLiteral("txtNewZTName"))
            ->setText(QStringLiteral("总公司测试账套"));
        page.findChild<QLineEdit*>(QStringLiteral("txtNewDBName"))
            ->setText(QStringLiteral("ZT101"));
        ok = saveScreen(page,
                        out.filePath(QStringLiteral("restore-from-log-new-%1.png").arg(suffix))) &&
             ok;
    }
    {
        corvane::ui::RestoreFromFilePage page(pageContext);
        page.findChild<QComboBox*>(QStringLiteral("cboDatabaseList"))->setCurrentIndex(0);
        page.findChild<QLineEdit*>(QStringLiteral("txtBackupFileName"))->setText(first);
        page.show();
        ok = QTest::qWaitForWindowExposed(&page) && ok;
        emit page.findChild<QLineEdit*>(QStringLiteral("txtBackupFileName"))->editingFinished();
        QTest::qWait(50);
        ok = QTest::qWaitFor([&] { return page.contentsSettled(); }, 5000) && ok;
        ok = saveScreen(page,
                        out.filePath(QStringLiteral("restore-from-file-%1.png").arg(suffix))) &&
             ok;
        // The list open: the two account sets of one name, each with its database.
        auto* list = page.findChild<QComboBox*>(QStringLiteral("cboDatabaseList"));
        list->showPopup();
        ok = saveScreen(page, out.filePath(
                                  QStringLiteral("restore-from-file-picker-%1.png").arg(suffix))) &&
             ok;
        list->hidePopup();
        // A restore in progress: the server slowed down, the picture taken meanwhile.
        sandbox.runControl("SANDBOX DELAY N'RESTORE DATABASE%' 2500");
        QTimer shot;
        shot.setSingleShot(true);
        bool taken = false;
        QObject::connect(&shot, &QTimer::timeout, &page, [&] {
            taken = true;
            ok = saveScreen(page,
                            out.filePath(QStringLiteral("restore-running-%1.png").arg(suffix))) &&
                 ok;
        });
        shot.start(1500);
        prompter.clear();
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("cmdRestore")),
                          Qt::LeftButton);
        ok = taken && ok;
    }

    // Each picture shows one dialog over the main window: whatever an earlier one left open goes.
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown != &window && shown->isVisible())
            shown->hide();
    ok = drawCheckWizard(window, session, prompter, admin, sandbox, out, suffix) && ok;
    return ok ? 0 : 1;
}
