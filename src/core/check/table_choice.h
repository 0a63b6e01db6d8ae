#pragma once
// The two lists of the check wizard's table page: the available tables and the chosen ones,
// each kept sorted, with the moves between them. Tables are names alone: two schemas' tables of
// one name are two entries of the same name.

#include "core/outcome/outcome.h"
#include "core/server/server_records.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

class ServerSession;

class TableChoice
{
public:
    // The page opens on these tables of the chosen database (system tables are left out) and
    // the names chosen before (empty the first time): a table whose name was chosen before is
    // not available, and every name chosen before is chosen again, also one no longer there.
    static TableChoice fromTables(const std::vector<TableInfo>& tables,
                                  const QStringList& chosenBefore);

    const QStringList& spare() const { return m_spare; }
    const QStringList& selected() const { return m_selected; }

    // Where an entry of the receiving list stands after a move: for each entry it held before,
    // in the old order, its new position.
    using Positions = std::vector<int>;

    // The move buttons. `rows` are positions in the giving list, in any order; a position
    // outside it is ignored. A move with nothing to move changes nothing.
    Positions selectAll() { return move(m_spare, m_selected, allRows(m_spare)); }
    Positions select(std::vector<int> spareRows) { return move(m_spare, m_selected, spareRows); }
    Positions unselect(std::vector<int> rows) { return move(m_selected, m_spare, rows); }
    Positions unselectAll() { return move(m_selected, m_spare, allRows(m_selected)); }

private:
    static std::vector<int> allRows(const QStringList& list);
    static Positions move(QStringList& from, QStringList& to, std::vector<int> rows);

    QStringList m_spare;
    QStringList m_selected;
};

// The page's opening: the chosen database looked for by its exact name among the server's
// databases, then its tables read. On failure the outcome's error says why (a database not there
// is an error of number 0) and both lists are empty.
struct TableChoiceLoad
{
    Outcome outcome;
    TableChoice choice;
};
TableChoiceLoad loadTableChoice(ServerSession& session, const QString& databaseName,
                                const QStringList& chosenBefore);

} // namespace corvane
