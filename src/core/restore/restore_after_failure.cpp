#include "core/restore/restore_after_failure.h"

#include "core/server/management_server.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"

#include <algorithm>

namespace corvane {

namespace {

// The look itself; `lost`: the connection failed (else the server answered with an error).
RestoreFinding lookAgain(ServerSession& session, const QString& database,
                         const QString& serverClock, bool lost)
{
    const QString after = lost ? QStringLiteral("连接断开后") : QStringLiteral("恢复失败后");
    if (!session.server()->isConnected() && !session.checkConnection())
        return {RestoreVerdict::Unknown,
                after + QStringLiteral("无法再连接到服务器, 不知道数据库 %1 的恢复结果, 也不知道"
                                       "它是否还能使用。")
                            .arg(database)};
    RestoreHistoryStatements history = session.server()->restoreHistory();
    try {
        const QString state = history.databaseState(database);
        if (state == QStringLiteral("RESTORING"))
            return {RestoreVerdict::Unknown,
                    after + QStringLiteral("再查: 数据库 %1 处于 RESTORING 状态, 恢复中途停止, "
                                           "原来的数据已被覆盖, 数据库现在不能使用; 请重新恢复。")
                                .arg(database)};
        if (!lost)
            return {RestoreVerdict::NotRestored, QString()};
        if (state.isEmpty())
            return {RestoreVerdict::Unknown,
                    QStringLiteral("连接断开后再查: 数据库 %1 不在服务器上, 不知道恢复的结果。")
                        .arg(database)};
    } catch (const ServerError& error) {
        return {RestoreVerdict::Unknown,
                after + QStringLiteral("再查: 无法读取数据库 %1 的状态 (%2), 不知道恢复的结果。")
                            .arg(database, error.error().description)};
    }
    if (serverClock.isEmpty())
        return {RestoreVerdict::Unknown,
                QStringLiteral("连接断开后再查: 恢复前没有读到服务器的时间, 不知道恢复是否完成。")};
    try {
        const std::optional<RestoreHistoryEntry> entry =
            history.restoreSince(database, serverClock);
        if (entry)
            return {RestoreVerdict::Restored,
                    QStringLiteral("连接断开后再查: 服务器的恢复记录表明数据库 %1 已于 %2 从备份集 "
                                   "%3 恢复。")
                        .arg(database, entry->restoreDate, QString::number(entry->position))};
        return {
            RestoreVerdict::Unknown,
            QStringLiteral("连接断开后再查: 服务器的恢复记录 (msdb) 中没有这次恢复 (记录可能没有"
                           "写入或已被清除), 不知道恢复是否完成。")};
    } catch (const ServerError& error) {
        return {RestoreVerdict::Unknown,
                QStringLiteral("连接断开后再查: 无法读取服务器的恢复记录 (msdb): %1 不知道恢复是否"
                               "完成。")
                    .arg(error.error().description)};
    }
}

} // namespace

bool isLostConnection(const Error& error)
{
    // No record from the server at all: the connection was gone.
    return error.messages.empty() ||
           std::any_of(error.messages.begin(), error.messages.end(),
                       [](const ServerMessage& m) { return m.isConnectionFailure(); });
}

RestoreFinding lookAfterFailedRestore(ServerSession& session, const QString& database,
                                      const QString& serverClock, const Error& failure)
{
    const Error first = session.lastFailure();
    RestoreFinding finding = lookAgain(session, database, serverClock, isLostConnection(failure));
    session.setLastFailure(first);
    return finding;
}

} // namespace corvane
