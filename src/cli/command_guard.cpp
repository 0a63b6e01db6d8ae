#include "cli/command_guard.h"

#include "cli/cli_output.h"
#include "cli/exit_status.h"
#include "core/outcome/error.h"

#include <exception>

namespace corvane::cli {

namespace {

int escapedFailure(bool json, const QString& what)
{
    const Error error{what.isEmpty() ? QStringLiteral("未知的错误") : what, 0};
    const CliOutput out(json);
    out.error(QStringLiteral("corvane-cli: 操作意外中断"), error);
    out.document({{QStringLiteral("error"), errorObject(error)}}, false);
    return exitFailure;
}

} // namespace

int runGuarded(bool json, const std::function<int()>& command)
{
    try {
        return command();
    } catch (const std::exception& error) {
        return escapedFailure(json, CliOutput::oneLine(QString::fromUtf8(error.what())));
    } catch (...) {
        return escapedFailure(json, QString());
    }
}

} // namespace corvane::cli
