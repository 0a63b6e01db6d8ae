// register: an existing database registered as an account set, for a database that was made
// but whose registration did not happen.

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/outcome_report.h"
#include "core/registry/register_account_set.h"
#include "core/session/server_listings.h"
#include "core/text/trim_spaces.h"

namespace corvane::cli {

int runRegister(CliContext& context)
{
    const QStringList words = context.arguments().positional(2, QStringLiteral("register DB NAME"));
    const QString typedDatabase = trimSpaces(words.at(0));
    const QString accountSetName = trimSpaces(words.at(1));
    if (!context.connect())
        return context.failureStatus();
    const DatabaseLookup lookup = lookUpDatabase(context.session(), typedDatabase);
    if (!lookup.outcome.succeeded())
        return reportServerError(context, QStringLiteral("读取数据库列表失败"),
                                 lookup.outcome.error.value_or(Error{}));
    const std::optional<QString>& database = lookup.databaseName;
    QJsonObject details{{QStringLiteral("database"), database.value_or(typedDatabase)},
                        {QStringLiteral("accountSet"), accountSetName}};
    if (!database)
        return reportOutcome(context,
                             Outcome::refusedWith(Refusal::TargetMissing,
                                                  QStringLiteral("数据库 %1 在数据库服务器中不存在")
                                                      .arg(CliOutput::field(typedDatabase))),
                             details);
    Outcome outcome = registerExistingDatabase(context.session(), *database, accountSetName);
    if (outcome.succeeded())
        outcome.message = QStringLiteral("数据库 %1 已登记为账套 %2")
                              .arg(CliOutput::field(*database), CliOutput::field(accountSetName));
    return reportOutcome(context, outcome, details);
}

} // namespace corvane::cli
