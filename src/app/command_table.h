#pragma once
// The main window's commands: menu item, toolbar button, connection check and operation text.

#include <QString>
#include <span>

namespace corvane::ui {

enum class Command
{
    Connect,
    CreateZT,
    Backup,
    Restore,
    Dbcc,
    Upgrade,
    Attach,
    Exit
};

struct CommandRow
{
    Command command;
    const char* menuObjectName;
    QString menuCaption;
    int toolbarButton; // 1 to 7, 0 for none
    QString toolbarText;
    bool needsServer;
    QString operationText; // empty: the command sets none
};

// In menu order.
std::span<const CommandRow> commandTable();
const CommandRow& commandRow(Command command);
// The row of toolbar button 1 to 7.
const CommandRow& commandForButton(int button);

} // namespace corvane::ui
