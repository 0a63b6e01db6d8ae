#include "bench_client_backup.h"

#include "backup/backup_dialog.h"
#include "bench_timing.h"
#include "core/outcome/program_places.h"
#include "core/session/server_session.h"
#include "sandbox_process.h"
#include "test_connection.h"
#include "ui/prompter.h"
#include "ui/shell.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

namespace corvane::bench {

namespace {

struct NoShell final : ui::Shell
{
    void setStatusPanel(int, const QString&) override {}
    void enableServerCommands() override {}
};

} // namespace
namespace {

constexpr int kRuns = 25;
const QString kPassword = QStringLiteral("Sandbox#Pwd1");

// Answers nothing but messages; stops the clock at the first one.
class TimingPrompter final : public ui::Prompter
{
public:
    QElapsedTimer* clock = nullptr;
    qint64 stoppedNs = 0;
    QString lastText;

    void message(QWidget*, ui::PromptIcon, const QString&, const QString& text) override
    {
        if (clock && stoppedNs == 0)
            stoppedNs = clock->nsecsElapsed();
        lastText = text;
    }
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

// The sandbox's own time for the newest BACKUP statement, in ms.
double serverBackupMs(const testing::SandboxProcess& sandbox)
{
    const auto log = sandbox.statementLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->text.rfind("BACKUP DATABASE", 0) == 0)
            return it->ms;
    return 0;
}

} // namespace

void benchClientBackup(const QString& workDir)
{
    testing::SandboxProcess sandbox;
    testing::TestConnection admin(sandbox.connectionString("sa", kPassword.toStdString()));
    admin.execute("CREATE DATABASE [ZT001]");
    admin.execute("CREATE TABLE ZTDB (ztid int IDENTITY(1,1) PRIMARY KEY, dbname nvarchar(128), "
                  "ztname nvarchar(128))");
    admin.execute("INSERT INTO ZTDB ([dbname],[ztname]) VALUES(N'ZT001', N'北京总公司')");

    const ProgramPlaces places(workDir);
    const QString logFile = places.backupLog();
    QFile::remove(logFile);
    QFile::copy(QStringLiteral(CORVANE_EMPTY_BACKUP_LOG), logFile);
    QFile::setPermissions(logFile, QFile::ReadOwner | QFile::WriteOwner);
    const QString folder = workDir + QStringLiteral("/client-backups/");
    QDir().mkpath(folder);

    const ProgramPlaces home = ProgramPlaces::ofThisProgram();
    ServerSession session(AppSettings::load(home.serverSettings()), home);
    const QString server = QString::fromStdString(sandbox.serverAddress());
    if (!session.tryConnect(server, QStringLiteral("sa"), kPassword)) {
        std::fprintf(stderr, "bench_backup: logon failed: %s\n", qPrintable(session.lastError()));
        return;
    }
    session.storeLogon(server, QStringLiteral("sa"), kPassword);

    TimingPrompter prompter;
    NoShell shell;
    ui::BackupDialog dialog(ui::DialogContext{.parent = nullptr,
                                              .shell = shell,
                                              .prompter = prompter,
                                              .session = session,
                                              .places = places});
    dialog.show();
    auto* accountSets = dialog.findChild<QComboBox*>(QStringLiteral("cboDatabaseList"));
    auto* folderBox = dialog.findChild<QLineEdit*>(QStringLiteral("txtBackupFileName"));
    auto* fileBox = dialog.findChild<QLineEdit*>(QStringLiteral("txtFileName"));
    auto* backupButton = dialog.findChild<QPushButton*>(QStringLiteral("cmdBackup"));
    accountSets->setCurrentIndex(0);
    folderBox->setText(folder);

    std::vector<double> clientMs;
    std::vector<double> totalMs;
    for (int i = 0; i < kRuns + 1; ++i) {
        fileBox->setText(QStringLiteral("run%1.bak").arg(i));
        QElapsedTimer clock;
        prompter.clock = &clock;
        prompter.stoppedNs = 0;
        clock.start();
        backupButton->click();
        const double total = double(prompter.stoppedNs) / 1e6;
        if (!prompter.lastText.contains(QStringLiteral("成功"))) {
            std::fprintf(stderr, "bench_backup: backup failed: %s\n",
                         qPrintable(prompter.lastText));
            return;
        }
        if (i == 0)
            continue; // the first run warms the driver up
        totalMs.push_back(total);
        clientMs.push_back(total - serverBackupMs(sandbox));
    }
    printRow("click to message, whole backup (sandbox)", kRuns, median(totalMs), 0);
    printRow("client time added to a backup (less server time)", kRuns, median(clientMs), 50);
}

} // namespace corvane::bench
