// Opening the restore-from-log page on a backup log of 100 000 rows: from the click that opens it
// to the first paint of its grid (target < 200 ms). A sandbox stands behind the session, as the
// page reads the current row's file from the server after it shows. Then a restore over an
// account set: the time the client adds beyond the server's own work (its statement log), the
// checks and the relocation included, the safety backup not (target < 50 ms). Then what the
// verification after a backup and the proof that a backup restores add in the same way (target
// < 50 ms each). Prints a table of medians.

#include "bench_table.h"
#include "bulk_data.h"
#include "core/backup/backup_account_set.h"
#include "core/backup/prove_backup.h"
#include "core/backuplog/backup_log_store.h"
#include "core/restore/restore_sequences.h"
#include "core/session/logon.h"
#include "core/session/server_session.h"
#include "restore/restore_from_log_page.h"
#include "sandbox_process.h"
#include "test_bed.h"
#include "ui/prompter.h"
#include "ui/shell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Every question of the restore answered Yes; no safety backup is asked for.
struct GoAhead final : corvane::RestoreDecisions
{
    void connectionCheckFailed(const QString&) override {}
    bool repairLeftSingleUser(const QString&, const corvane::TargetAccess&) override
    {
        return true;
    }
    void targetRestoring(const QString&) override {}
    bool confirmRestore(const corvane::BackupSetHeader&) override { return true; }
    bool restoreFromOtherDatabase(const corvane::BackupSetHeader&, const QString&) override
    {
        return true;
    }
    std::optional<corvane::ServerPath> safetyFolder() override { return std::nullopt; }
    std::optional<corvane::ServerPath> safetyFolderUnusable(const corvane::ServerPath&,
                                                            const corvane::Outcome&) override
    {
        return std::nullopt;
    }
    bool safetyBackupUnlogged(const corvane::Error&) override { return false; }
    bool restoreWithoutSafetyBackup(const QString&, const corvane::Outcome&) override
    {
        return true;
    }
    bool closeSessionsInTheWay(const QString&, const corvane::SessionsInTheWay&) override
    {
        return true;
    }
};
namespace {

using namespace corvane;

constexpr int kRows = 100000;
constexpr int kRuns = 7;

struct NoShell final : ui::Shell
{
    void setStatusPanel(int, const QString&) override {}
    void enableServerCommands() override {}
};

struct SilentPrompter final : ui::Prompter
{
    void message(QWidget*, ui::PromptIcon, const QString&, const QString&) override {}
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> chooseOpenFile(QWidget*, const QString&, const QString&,
                                          const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(QWidget*, const QString&, const QString&,
                                          const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

// Notes the first paint of the grid's viewport.
class FirstPaint final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::TestBed bed;
    if (!bed.home().hasBackupLog()) {
        std::fprintf(stderr, "bench_restore: the build made no Backup.mdb\n");
        return 1;
    }
    testing::fillBackupLog(bed.home().places().backupLog(), kRows,
                           QStringLiteral("/srv/backups/missing.bak"));
    const auto session = bed.connectSession();
    const ProgramPlaces places = bed.home().places();
    NoShell shell;
    SilentPrompter prompter;
    const ui::DialogContext context{.parent = nullptr,
                                    .shell = shell,
                                    .prompter = prompter,
                                    .session = *session,
                                    .places = places};

    std::vector<double> ms;
    for (int i = 0; i < kRuns + 1; ++i) {
        QElapsedTimer timer;
        timer.start();
        ui::RestoreFromLogPage page(context);
        FirstPaint paint;
        auto* grid = page.findChild<QTableView*>(QStringLiteral("DataGrid1"));
        if (grid == nullptr) {
            std::fprintf(stderr, "bench_restore: no grid\n");
            return 1;
        }
        grid->viewport()->installEventFilter(&paint);
        page.show();
        while (!paint.painted && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (i > 0) // the first run warms the caches
            ms.push_back(elapsed);
        page.hide();
        while (!page.contentsSettled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];

    // A restore over an account set, its server time taken from the statement log.
    testing::TestConnection admin(bed.sandbox().connectionString("sa", "Sandbox#Pwd1"));
    admin.execute("CREATE DATABASE [ZT001]");
    admin.execute("ALTER DATABASE [ZT001] SET RECOVERY SIMPLE");
    {
        // Closed before the restores: a session in the database would keep them out (3101).
        testing::TestConnection zt(bed.sandbox().connectionString("sa", "Sandbox#Pwd1", "ZT001"));
        zt.execute("CREATE TABLE dbo.Voucher (id int NOT NULL PRIMARY KEY, memo nvarchar(40))");
        zt.execute("INSERT INTO dbo.Voucher VALUES (1, N'一'), (2, N'二')");
    }
    const QString backupFile = bed.home().path() + QStringLiteral("ZT001.bak");
    admin.execute("BACKUP DATABASE [ZT001] TO DISK = N'" + backupFile.toStdString() + "'");
    std::vector<double> clientMs;
    for (int i = 0; i < kRuns + 1; ++i) {
        const size_t before = bed.sandbox().statementLog().size();
        QElapsedTimer timer;
        timer.start();
        RestoreOverRequest request;
        request.databaseName = QStringLiteral("ZT001");
        request.accountSetName = QStringLiteral("总公司");
        request.backupFile = ServerPath(backupFile);
        GoAhead decisions;
        const RestoreOverResult outcome =
            restoreOverAccountSet(*session, request, decisions, systemClock());
        const double total = double(timer.nsecsElapsed()) / 1e6;
        if (!outcome.outcome.succeeded()) {
            std::fprintf(stderr, "bench_restore: the restore failed: %s\n",
                         qPrintable(errorText(outcome.outcome)));
            return 1;
        }
        const auto log = bed.sandbox().statementLog();
        double serverMs = 0;
        for (size_t e = before; e < log.size(); ++e)
            if (log[e].app == "corvane")
                serverMs += log[e].ms;
        if (i > 0)
            clientMs.push_back(total - serverMs);
    }
    std::sort(clientMs.begin(), clientMs.end());
    const double restoreMedian = clientMs[clientMs.size() / 2];

    // The client's share of a call: its wall time less the tool's statements on the server.
    const auto clientShare = [&](const std::function<bool()>& call) {
        std::vector<double> shares;
        for (int i = 0; i < kRuns + 1; ++i) {
            const size_t before = bed.sandbox().statementLog().size();
            QElapsedTimer timer;
            timer.start();
            if (!call())
                return -1.0;
            const double total = double(timer.nsecsElapsed()) / 1e6;
            const auto log = bed.sandbox().statementLog();
            double serverMs = 0;
            for (size_t e = before; e < log.size(); ++e)
                if (log[e].app == "corvane")
                    serverMs += log[e].ms;
            if (i > 0)
                shares.push_back(total - serverMs);
        }
        std::sort(shares.begin(), shares.end());
        return shares[shares.size() / 2];
    };
    const BackupLogStore log(places.backupLog());
    const auto backUp = [&](bool verify) {
        BackupRequest request{QStringLiteral("ZT001"), QStringLiteral("总公司"),
                              ServerPath(bed.home().path()), QStringLiteral("verify.bak")};
        request.verify = verify;
        return backUpAndLog(*session, request, log).outcome.succeeded();
    };
    const double withVerify = clientShare([&] { return backUp(true); });
    const double withoutVerify = clientShare([&] { return backUp(false); });
    const double proveMs = clientShare([&] {
        return proveBackup(*session,
                           ProveRequest{ServerPath(backupFile), BackupSetNumber::fromStored(1)})
            .outcome.succeeded();
    });

    using corvane::bench::valueRow;
    valueRow("restore-from-log page, 100 000 rows, first paint", median, "ms", 200, kRuns);
    valueRow("restore: client time beyond the server", restoreMedian, "ms", 50, kRuns);
    valueRow("backup: client time verification adds", withVerify - withoutVerify, "ms", 50, kRuns);
    valueRow("prove: client time beyond the server", proveMs, "ms", 50, kRuns);
    std::printf("| %-50s | %5s | %9s | %6s |\n", "what", "runs", "median ms", "target");
    std::printf("|---|---|---|---|\n");
    std::printf("| %-50s | %5d | %9.1f | %4s %s |\n",
                "restore-from-log page, 100 000 rows, first paint", kRuns, median, "200",
                median <= 200 ? "ok" : "SLOW");
    std::printf("| %-50s | %5d | %9.1f | %4s %s |\n",
                "client time a restore adds (less server time)", kRuns, restoreMedian, "50",
                restoreMedian <= 50 ? "ok" : "SLOW");
    // What verification adds is the difference of the two; both are shown, as the difference
    // of two small numbers is mostly noise.
    std::printf("| %-50s | %5d | %9.1f | %4s %s |\n", "client time of a backup (less server time)",
                kRuns, withoutVerify, "-", "");
    std::printf("| %-50s | %5d | %9.1f | %4s %s |\n", "the same with verification after it", kRuns,
                withVerify, "50",
                withVerify >= 0 && withVerify - withoutVerify <= 50 ? "ok" : "SLOW");
    std::printf("| %-50s | %5d | %9.1f | %4s %s |\n", "client time of a proof (less server time)",
                kRuns, proveMs, "50", proveMs >= 0 && proveMs <= 50 ? "ok" : "SLOW");
    return 0;
}
