#include "cli/outcome_report.h"

#include "cli/cli_context.h"
#include "cli/exit_status.h"
#include "core/outcome/outcome.h"

namespace corvane::cli {

namespace {

QString refusalName(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return QStringLiteral("none");
    case Refusal::AccountSetNameEmpty:
        return QStringLiteral("accountSetNameEmpty");
    case Refusal::DatabaseNameEmpty:
        return QStringLiteral("databaseNameEmpty");
    case Refusal::DataFileEmpty:
        return QStringLiteral("dataFileEmpty");
    case Refusal::LogFileEmpty:
        return QStringLiteral("logFileEmpty");
    case Refusal::AccountSetNotChosen:
        return QStringLiteral("accountSetNotChosen");
    case Refusal::BackupFileEmpty:
        return QStringLiteral("backupFileEmpty");
    case Refusal::BackupFileNotOnThisMachine:
        return QStringLiteral("backupFileNotOnThisMachine");
    case Refusal::BackupFolderEmpty:
        return QStringLiteral("backupFolderEmpty");
    case Refusal::BackupFileNameEmpty:
        return QStringLiteral("backupFileNameEmpty");
    case Refusal::TemplateMissing:
        return QStringLiteral("templateMissing");
    case Refusal::DatabaseExists:
        return QStringLiteral("databaseExists");
    case Refusal::TargetMissing:
        return QStringLiteral("targetMissing");
    case Refusal::RegistryScriptMissing:
        return QStringLiteral("registryScriptMissing");
    case Refusal::SystemDatabase:
        return QStringLiteral("systemDatabase");
    case Refusal::NotAnAccountSet:
        return QStringLiteral("notAnAccountSet");
    case Refusal::BackupSetMissing:
        return QStringLiteral("backupSetMissing");
    case Refusal::OtherDatabase:
        return QStringLiteral("otherDatabase");
    case Refusal::UnsupportedFiles:
        return QStringLiteral("unsupportedFiles");
    case Refusal::Declined:
        return QStringLiteral("declined");
    case Refusal::BackupFolderHoldsNul:
        return QStringLiteral("backupFolderHoldsNul");
    case Refusal::BackupFileNameHoldsNul:
        return QStringLiteral("backupFileNameHoldsNul");
    case Refusal::BackupFileHoldsNul:
        return QStringLiteral("backupFileHoldsNul");
    case Refusal::DataFileHoldsNul:
        return QStringLiteral("dataFileHoldsNul");
    case Refusal::LogFileHoldsNul:
        return QStringLiteral("logFileHoldsNul");
    case Refusal::LeftSingleUser:
        return QStringLiteral("leftSingleUser");
    }
    return {};
}

bool isInputRefusal(Refusal refusal)
{
    switch (refusal) {
    case Refusal::AccountSetNameEmpty:
    case Refusal::DatabaseNameEmpty:
    case Refusal::DataFileEmpty:
    case Refusal::LogFileEmpty:
    case Refusal::AccountSetNotChosen:
    case Refusal::BackupFileEmpty:
    case Refusal::BackupFolderEmpty:
    case Refusal::BackupFileNameEmpty:
    case Refusal::BackupFolderHoldsNul:
    case Refusal::BackupFileNameHoldsNul:
    case Refusal::BackupFileHoldsNul:
    case Refusal::DataFileHoldsNul:
    case Refusal::LogFileHoldsNul:
        return true;
    default:
        return false;
    }
}

} // namespace

int reportOutcome(CliContext& context, const Outcome& outcome, QJsonObject details,
                  const QString& failedWhat, bool printSuccess)
{
    const CliOutput& out = context.out();
    details.insert(QStringLiteral("message"), outcome.message);
    if (outcome.succeeded()) {
        if (printSuccess && !outcome.message.isEmpty())
            out.line(outcome.message);
        out.document(details, true);
        return exitSuccess;
    }
    if (outcome.refused()) {
        out.message(outcome.message);
        details.insert(QStringLiteral("refusal"), refusalName(outcome.refusal));
        out.document(details, false);
        return isInputRefusal(outcome.refusal) ? exitUsage : exitFailure;
    }
    if (outcome.stopped()) {
        out.message(QStringLiteral("操作已中止"));
        details.insert(QStringLiteral("stopped"), true);
        out.document(details, false);
        return exitFailure;
    }
    const Error error = outcome.error.value_or(Error{});
    out.error(outcome.message.isEmpty() ? failedWhat : outcome.message, error);
    // A restore says what it found itself ("restored").
    if (outcome.serverChanged && !details.contains(QStringLiteral("restored")))
        out.message(QStringLiteral("注意: 服务器上的数据库已经建立, 但没有登记为账套。"));
    details.insert(QStringLiteral("error"), errorObject(error));
    details.insert(QStringLiteral("serverChanged"), outcome.serverChanged);
    out.document(details, false);
    return exitFailure;
}

int reportServerError(CliContext& context, const QString& what, const Error& error)
{
    if (context.stopToken().stop_requested())
        return reportOutcome(context, Outcome::stoppedBeforeEnd());
    context.out().error(what, error);
    context.out().document({{QStringLiteral("error"), errorObject(error)}}, false);
    return exitFailure;
}

} // namespace corvane::cli
