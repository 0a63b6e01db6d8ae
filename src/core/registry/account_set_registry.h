#pragma once
// The registered account sets as the dialogs and the command line read them. Nothing here
// throws: a failure comes back in the outcome.

#include "core/outcome/outcome.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

class ServerSession;

// One row of the registry table ZTDB in master.
struct AccountSet
{
    QString databaseName;
    QString accountSetName;
    bool operator==(const AccountSet&) const = default;
};

struct AccountSetList
{
    Outcome outcome;
    // In ztid order; on a failure the rows read before it.
    std::vector<AccountSet> sets;
    // listUsableAccountSets: the 1-based positions (ztid order) of rows with a NULL name.
    std::vector<int> unusableRows;
};

// The account sets in ztid order, read through a connection of their own; empty without the
// table. A row with a NULL name ends the listing as a failure (94); the rows before it stay.
AccountSetList listAccountSets(ServerSession& session);
// The same as two parallel lists: `visible` gets ztname, `hidden` dbname at the same positions.
Outcome listAccountSets(ServerSession& session, QStringList& visible, QStringList& hidden);
// The same for jobs that go on past a row they cannot use (backup-all): rows with a NULL name
// are left out and their positions put in unusableRows.
AccountSetList listUsableAccountSets(ServerSession& session);

} // namespace corvane
