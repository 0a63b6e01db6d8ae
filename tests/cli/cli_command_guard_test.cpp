// The command line's last line of defence: an exception that escaped a command still ends the
// run as a failure with its message and, under --json, its document.

#include "cli/cli_output.h"
#include "cli/command_guard.h"
#include "cli/exit_status.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace corvane::cli {
namespace {

struct GuardedRun
{
    int status = -1;
    QString out;
    QString err;
};

GuardedRun runCapturing(bool json, const std::function<int()>& command)
{
    GuardedRun run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run.status = runGuarded(json, command);
    CliOutput::flush();
    run.out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    run.err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    return run;
}

TEST(CommandGuard, AnEscapedExceptionIsAFailureWithItsMessageAndDocument)
{
    const GuardedRun run =
        runCapturing(true, []() -> int { throw std::runtime_error("没有预料到的错误\r\n第二行"); });
    EXPECT_EQ(run.status, exitFailure);
    EXPECT_TRUE(run.err.contains(QStringLiteral("操作意外中断"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("没有预料到的错误 第二行")))
        << run.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_FALSE(document.value(QStringLiteral("ok")).toBool(true)) << run.out.toStdString();
    EXPECT_EQ(document.value(QStringLiteral("error"))
                  .toObject()
                  .value(QStringLiteral("description"))
                  .toString(),
              QStringLiteral("没有预料到的错误 第二行"));
}

TEST(CommandGuard, AnythingThrownIsCaughtAndPlainTextHasNoDocument)
{
    const GuardedRun thrown = runCapturing(false, []() -> int { throw 42; });
    EXPECT_EQ(thrown.status, exitFailure);
    EXPECT_TRUE(thrown.err.contains(QStringLiteral("未知的错误"))) << thrown.err.toStdString();
    EXPECT_TRUE(thrown.out.isEmpty());

    const GuardedRun memory = runCapturing(false, []() -> int { throw std::bad_alloc(); });
    EXPECT_EQ(memory.status, exitFailure);
    EXPECT_FALSE(memory.err.isEmpty());
}

TEST(CommandGuard, ACommandsOwnStatusPassesThrough)
{
    EXPECT_EQ(runCapturing(true, [] { return exitUsage; }).status, exitUsage);
    EXPECT_EQ(runCapturing(false, [] { return exitSuccess; }).status, exitSuccess);
}

} // namespace
} // namespace corvane::cli
