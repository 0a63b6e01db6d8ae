#include "core/restore/user_access_repair.h"

#include "core/session/server_session.h"

namespace corvane {

namespace {

const QString singleUser = QStringLiteral("SINGLE_USER");
const QString online = QStringLiteral("ONLINE");
const QString restoring = QStringLiteral("RESTORING");

} // namespace

TargetAccess readTargetAccess(ServerSession& session, const QString& database)
{
    TargetAccess found;
    found.access.name = database;
    try {
        DatabaseStatements databases = session.server()->databases();
        const std::vector<DatabaseAccess> read = databases.databaseAccess({database});
        if (!read.empty())
            found.access = read.front();
        if (found.access.userAccess.value_or(QString()) == singleUser) {
            found.sessions = databases.databaseSessions(database);
            found.allVisible = databases.canViewServerState();
        }
    } catch (const ServerError& error) {
        found.reading = Outcome::failure(error.error());
    }
    return found;
}

bool isLeftSingleUser(const TargetAccess& found)
{
    return found.reading.succeeded() && found.access.state.value_or(QString()) == online &&
           found.access.userAccess.value_or(QString()) == singleUser && found.sessions.empty();
}

bool isRestoring(const TargetAccess& found)
{
    return found.reading.succeeded() && found.access.state.value_or(QString()) == restoring;
}

QStringList leftSingleUserLines(const QString& database, const TargetAccess& found)
{
    QStringList lines{QStringLiteral("数据库 %1 处于单用户模式 (SINGLE_USER), 其他客户端都不能进入;"
                                     " 可能是上一次恢复中途被中断留下的。")
                          .arg(database)};
    lines.append(found.allVisible
                     ? QStringLiteral("现在没有连接在使用它。")
                     : QStringLiteral("看不到是否有连接在单独使用它 (当前登录名没有 VIEW SERVER "
                                      "STATE 权限): 也可能是有人有意这样设置的。"));
    return lines;
}

QString repairUserAccessQuestion()
{
    return QStringLiteral("要把它改回多用户模式 (MULTI_USER) 再恢复吗?");
}

QString targetRestoringText(const QString& database)
{
    return QStringLiteral("数据库 %1 处于 RESTORING 状态 (上一次恢复没有完成), 现在不能使用; "
                          "这次恢复会覆盖它。")
        .arg(database);
}

QString leftSingleUserRefusal(const QString& database)
{
    return QStringLiteral("数据库 %1 仍处于单用户模式 (SINGLE_USER), 没有恢复").arg(database);
}

Outcome setBackToMultiUser(ServerSession& session, const QString& database)
{
    try {
        session.server()->databases().setMultiUser(database);
    } catch (const ServerError& error) {
        return Outcome::failure(error.error());
    }
    return Outcome::success();
}

} // namespace corvane
