#include "app/command_table.h"

#include <array>
#include <stdexcept>

namespace corvane::ui {
namespace {

const std::array<CommandRow, 8>& rows()
{
    static const std::array<CommandRow, 8> table = {{
        {Command::Connect, "connect", QStringLiteral("连接数据库"), 1, QStringLiteral("连接服务器"),
         false, QStringLiteral("连接服务器")},
        {Command::CreateZT, "CreateZT", QStringLiteral("创建账套"), 2, QStringLiteral("创建账套"),
         true, QStringLiteral("创建账套")},
        {Command::Backup, "backup", QStringLiteral("备份数据库"), 3, QStringLiteral("备份数据库"),
         true, QStringLiteral("备份数据库")},
        {Command::Restore, "restore", QStringLiteral("恢复数据库"), 4, QStringLiteral("恢复数据库"),
         true, QStringLiteral("恢复数据库")},
        {Command::Dbcc, "dbcc", QStringLiteral("数据库检查"), 5, QStringLiteral("数据库检查"), true,
         QStringLiteral("数据库查错")},
        {Command::Upgrade, "upgrade", QStringLiteral("账套升级"), 6, QStringLiteral("账套升级"),
         false, QString()},
        {Command::Attach, "attach", QStringLiteral("绑定数据库"), 7, QStringLiteral("绑定数据库"),
         true, QStringLiteral("数据库绑定")},
        {Command::Exit, "exit", QStringLiteral("退出"), 0, QString(), false, QString()},
    }};
    return table;
}

} // namespace

std::span<const CommandRow> commandTable()
{
    return rows();
}

const CommandRow& commandRow(Command command)
{
    for (const CommandRow& row : rows())
        if (row.command == command)
            return row;
    throw std::logic_error("command without a row");
}

const CommandRow& commandForButton(int button)
{
    for (const CommandRow& row : rows())
        if (row.toolbarButton == button)
            return row;
    throw std::out_of_range("no toolbar button with this number");
}

} // namespace corvane::ui
