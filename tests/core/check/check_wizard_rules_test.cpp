// The wizard's rules without a server or a window: the table page's two lists and their moves,
// the options page's arrows and what the pages store.

#include "core/check/check_wizard_state.h"
#include "core/check/table_choice.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TableInfo table(const char* schema, const char* name, bool system = false)
{
    return {QString::fromUtf8(schema), QString::fromUtf8(name), system};
}

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromUtf8(n);
    return out;
}

TEST(TableChoice, OpensSortedWithoutSystemTablesAndTheSameNameTwice)
{
    const TableChoice choice = TableChoice::fromTables(
        {table("dbo", "voucher"), table("gl", "Account"), table("dbo", "Account"),
         table("sys", "trace_xe", true), table("dbo", "ACCOUNT2"), table("dbo", "Bank")},
        {});
    EXPECT_EQ(choice.spare(), names({"Account", "Account", "ACCOUNT2", "Bank", "voucher"}));
    EXPECT_TRUE(choice.selected().isEmpty());
}

TEST(TableChoice, ComingBackTheChosenNamesAreChosenAgainEvenWhenGone)
{
    const TableChoice choice = TableChoice::fromTables(
        {table("dbo", "Account"), table("gl", "Account"), table("dbo", "Bank"),
         table("dbo", "bank"), table("dbo", "Customer")},
        names({"Gone", "Account", "bank"}));
    // Exact names: "Bank" stays available next to the chosen "bank"; both Accounts are chosen.
    EXPECT_EQ(choice.spare(), names({"Bank", "Customer"}));
    EXPECT_EQ(choice.selected(), names({"Account", "bank", "Gone"}));
}

TEST(TableChoice, MovesKeepBothListsSortedAndTellWhereTheReceivingEntriesWent)
{
    TableChoice choice =
        TableChoice::fromTables({table("dbo", "D"), table("dbo", "B"), table("dbo", "A"),
                                 table("dbo", "C"), table("dbo", "E")},
                                {});
    // Out of order and repeated rows, one outside the list: only B and D move.
    TableChoice::Positions positions = choice.select({3, 1, 3, 17, -1});
    EXPECT_TRUE(positions.empty()); // nothing was chosen before
    EXPECT_EQ(choice.spare(), names({"A", "C", "E"}));
    EXPECT_EQ(choice.selected(), names({"B", "D"}));

    positions = choice.select({2, 0}); // A and E arrive around B and D
    EXPECT_EQ(choice.selected(), names({"A", "B", "D", "E"}));
    EXPECT_EQ(positions, (TableChoice::Positions{1, 2}));

    positions = choice.unselect({}); // nothing highlighted: nothing moves
    EXPECT_EQ(choice.selected(), names({"A", "B", "D", "E"}));
    EXPECT_EQ(choice.spare(), names({"C"}));
    EXPECT_EQ(positions, (TableChoice::Positions{0}));

    positions = choice.unselectAll();
    EXPECT_EQ(choice.spare(), names({"A", "B", "C", "D", "E"}));
    EXPECT_TRUE(choice.selected().isEmpty());
    EXPECT_EQ(positions, (TableChoice::Positions{2})); // C, the one that stayed

    positions = choice.selectAll();
    EXPECT_EQ(choice.selected(), names({"A", "B", "C", "D", "E"}));
    EXPECT_TRUE(choice.spare().isEmpty());
    positions = choice.selectAll(); // with nothing left
    EXPECT_EQ(choice.selected().size(), 5);
}

TEST(TableChoice, EqualNamesBothMoveAndBothStay)
{
    TableChoice choice =
        TableChoice::fromTables({table("dbo", "Account"), table("gl", "Account")}, {});
    choice.select({0});
    EXPECT_EQ(choice.spare(), names({"Account"}));
    EXPECT_EQ(choice.selected(), names({"Account"}));
    const TableChoice::Positions positions = choice.select({0});
    EXPECT_EQ(choice.selected(), names({"Account", "Account"}));
    EXPECT_EQ(positions, (TableChoice::Positions{0})); // the one there stays first
}

TEST(FreePercentArrows, StopAtZeroAndNinetyNineAndCountABlankBoxAsZero)
{
    struct Case
    {
        const char* box;
        const char* up;
        const char* down;
        qint16 value;
        bool blank;
    };
    const Case cases[] = {
        {"0", "1", "0", 0, false},    {"99", "99", "98", 99, false}, {"", "1", "0", 0, true},
        {"  ", "1", "0", 0, true},    {" 5", "6", "4", 5, false},    {"5 ", "6", "4", 5, false},
        {"10", "11", "9", 10, false},
    };
    for (const Case& c : cases) {
        const QString box = QString::fromLatin1(c.box);
        SCOPED_TRACE(c.box);
        EXPECT_EQ(freePercentAfterUp(box), QLatin1String(c.up));
        EXPECT_EQ(freePercentAfterDown(box), QLatin1String(c.down));
        EXPECT_EQ(freePercentValue(box), c.value);
        EXPECT_EQ(isFreePercentBlank(box), c.blank);
    }
}

TEST(CheckWizardState, WhatEachPageKeepsAndClears)
{
    CheckWizardState state;
    state.chooseDatabase(QStringLiteral("ZT_A"));
    state.tableNames = names({"A"});
    state.storeOptions({true, true, 250, true});
    EXPECT_TRUE(state.rebuildIndexes);
    EXPECT_EQ(state.targetFreePercent, 99);

    // Page 1 opens again: the database stays for the preselection, the rest goes.
    state.clearAllButDatabase();
    EXPECT_EQ(state.databaseName, QStringLiteral("ZT_A"));
    EXPECT_TRUE(state.tableNames.isEmpty());
    EXPECT_FALSE(state.rebuildIndexes || state.shrinkDatabase || state.checkIntegrity);
    EXPECT_EQ(state.targetFreePercent, 0);

    // Rebuilding needs a chosen table.
    state.storeOptions({true, false, 5, false});
    EXPECT_FALSE(state.rebuildIndexes);
    EXPECT_EQ(state.options().targetFreePercent, 5);

    state.tableNames = names({"A", "B"});
    state.storeOptions({true, true, 0, true});
    const CheckRunRequest request = state.runRequest();
    EXPECT_EQ(request.databaseName, QStringLiteral("ZT_A"));
    EXPECT_EQ(request.tableNames, names({"A", "B"}));
    EXPECT_TRUE(request.rebuildIndexes && request.shrinkDatabase && request.checkIntegrity);

    state.chooseDatabase(QStringLiteral("ZT_B"));
    EXPECT_TRUE(state.tableNames.isEmpty());
    state.forgetDatabase();
    EXPECT_TRUE(state.databaseName.isEmpty());
}

} // namespace
} // namespace corvane
