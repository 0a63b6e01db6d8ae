#include "core/check/table_choice.h"

#include "core/session/server_session.h"
#include "core/text/product_texts.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace corvane {

namespace {

// The lists' order: by name without regard to case, names that differ only in case in their
// code-unit order.
bool tableNameLess(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

TableChoice TableChoice::fromTables(const std::vector<TableInfo>& tables,
                                    const QStringList& chosenBefore)
{
    TableChoice choice;
    const QSet<QString> chosen(chosenBefore.begin(), chosenBefore.end());
    choice.m_spare.reserve(qsizetype(tables.size()));
    for (const TableInfo& table : tables) {
        if (!table.isSystem && !chosen.contains(table.name))
            choice.m_spare.append(table.name);
    }
    choice.m_selected = chosenBefore;
    std::sort(choice.m_spare.begin(), choice.m_spare.end(), tableNameLess);
    std::sort(choice.m_selected.begin(), choice.m_selected.end(), tableNameLess);
    return choice;
}

std::vector<int> TableChoice::allRows(const QStringList& list)
{
    std::vector<int> rows(size_t(list.size()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Entry by entry from the last to the first, each added to the sorted receiving list and
// removed from the giving one: that leaves the same two sorted lists as this merge, which costs
// one pass over both however many entries move.
TableChoice::Positions TableChoice::move(QStringList& from, QStringList& to, std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&from](int row) { return row < 0 || row >= from.size(); });

    Positions positions(size_t(to.size()));
    if (rows.empty()) {
        std::iota(positions.begin(), positions.end(), 0);
        return positions;
    }
    QStringList moving;
    QStringList staying;
    moving.reserve(qsizetype(rows.size()));
    staying.reserve(from.size() - qsizetype(rows.size()));
    auto next = rows.begin();
    for (int i = 0; i < from.size(); ++i) {
        if (next != rows.end() && *next == i) {
            moving.append(from.at(i));
            ++next;
        } else {
            staying.append(from.at(i));
        }
    }

    QStringList merged;
    merged.reserve(to.size() + moving.size());
    qsizetype kept = 0;
    qsizetype added = 0;
    while (kept < to.size() || added < moving.size()) {
        // An entry already there stays before a moved one of equal text.
        const bool takeKept = added == moving.size() ||
                              (kept < to.size() && !tableNameLess(moving.at(added), to.at(kept)));
        if (takeKept) {
            positions[size_t(kept)] = int(merged.size());
            merged.append(to.at(kept++));
        } else {
            merged.append(moving.at(added++));
        }
    }
    from = std::move(staying);
    to = std::move(merged);
    return positions;
}

TableChoiceLoad loadTableChoice(ServerSession& session, const QString& databaseName,
                                const QStringList& chosenBefore)
{
    TableChoiceLoad load;
    try {
        ManagementServer* server = session.server();
        if (!server->catalog().hasDatabase(databaseName)) {
            load.outcome =
                Outcome::failure(Error{texts::databaseNotOnServer(databaseName), 0, {}, {}});
            return load;
        }
        load.choice =
            TableChoice::fromTables(server->catalog().databaseTables(databaseName), chosenBefore);
    } catch (const ServerError& error) {
        load.outcome = Outcome::failure(error.error());
    }
    return load;
}

} // namespace corvane
