#include "cli/account_set_choice.h"

#include "cli/cli_arguments.h"
#include "cli/cli_output.h"

namespace corvane::cli {

namespace {

// One database, whatever the number of names it is registered under.
AccountSet onlyOne(const std::vector<AccountSet>& matches, const QString& name,
                   QStringList* otherNames)
{
    bool oneDatabase = true;
    for (const AccountSet& set : matches)
        oneDatabase = oneDatabase && set.databaseName.compare(matches.front().databaseName,
                                                              Qt::CaseInsensitive) == 0;
    if (oneDatabase) {
        if (otherNames != nullptr)
            for (size_t i = 1; i < matches.size(); ++i)
                otherNames->append(matches[i].accountSetName);
        return matches.front();
    }
    QStringList databases;
    for (const AccountSet& set : matches)
        databases.append(CliOutput::field(set.databaseName));
    throw UsageError{QStringLiteral("%1 对应多个账套 (数据库 %2), 请改用数据库名")
                         .arg(CliOutput::field(name), databases.join(QStringLiteral(", ")))};
}

} // namespace

AccountSet chooseAccountSet(const std::vector<AccountSet>& sets, const QString& name,
                            QStringList* otherNames)
{
    return findRegisteredAccountSet(sets, name, otherNames).value_or(AccountSet{name, name});
}

std::optional<AccountSet> findRegisteredAccountSet(const std::vector<AccountSet>& sets,
                                                   const QString& name, QStringList* otherNames)
{
    std::vector<AccountSet> byName;
    std::vector<AccountSet> byDatabase;
    for (const AccountSet& set : sets) {
        if (set.accountSetName == name)
            byName.push_back(set);
        if (set.databaseName.compare(name, Qt::CaseInsensitive) == 0)
            byDatabase.push_back(set);
    }
    if (!byName.empty())
        return onlyOne(byName, name, otherNames);
    if (!byDatabase.empty())
        return onlyOne(byDatabase, name, otherNames);
    return std::nullopt;
}

} // namespace corvane::cli
