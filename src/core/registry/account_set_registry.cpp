#include "core/registry/account_set_registry.h"

#include "core/registry/registry_table.h"

namespace corvane {

Outcome listAccountSets(ServerSession& session, QStringList& visible, QStringList& hidden)
{
    visible.clear();
    hidden.clear();
    try {
        forEachRegistryRow(session, [&](int position, const std::optional<QString>& db,
                                        const std::optional<QString>& zt) {
            if (!db || !zt)
                throw unnamedRegistryRow(position);
            visible.append(*zt);
            hidden.append(*db);
            return true;
        });
    } catch (const ServerError& error) {
        return Outcome::failure(error.error());
    }
    return Outcome::success();
}

AccountSetList listAccountSets(ServerSession& session)
{
    QStringList visible;
    QStringList hidden;
    AccountSetList list;
    list.outcome = listAccountSets(session, visible, hidden);
    for (qsizetype i = 0; i < visible.size(); ++i)
        list.sets.push_back(AccountSet{hidden.at(i), visible.at(i)});
    return list;
}

AccountSetList listUsableAccountSets(ServerSession& session)
{
    AccountSetList list;
    try {
        forEachRegistryRow(session, [&](int position, const std::optional<QString>& db,
                                        const std::optional<QString>& zt) {
            if (db && zt)
                list.sets.push_back(AccountSet{*db, *zt});
            else
                list.unusableRows.push_back(position);
            return true;
        });
    } catch (const ServerError& error) {
        list.outcome = Outcome::failure(error.error());
    }
    return list;
}

} // namespace corvane
