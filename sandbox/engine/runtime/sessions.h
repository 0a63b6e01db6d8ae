#pragma once
// The sessions the engine knows (behind sys.dm_exec_sessions): who they are, which database each
// is using, and how to end one. ALTER DATABASE ... WITH ROLLBACK IMMEDIATE ends other sessions
// of a database, as SQL Server closes their connections after rolling their work back.
// Thread-safe: sessions come and go without the instance lock.

#include "engine/api/engine_api.h"
#include "engine/runtime/session_options.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

class SessionRegistry
{
public:
    struct Session
    {
        int spid = 0;
        std::string login;
        std::string host;
        std::string program;
        std::string database;
        bool sysadmin = false;
        DateTimeValue loginTime;
        std::optional<ConnectionFacts> connection; // none: no row in sys.dm_exec_connections
        DateTimeValue connectTime;
        SessionOptions options; // as its last SET left them, for sys.dm_exec_sessions
    };

    // Registers the session or refreshes what it says about itself (its database included).
    void open(const SessionContext& session);
    void setDatabase(int spid, const std::string& database);
    void setOptions(int spid, const SessionOptions& options);
    void close(int spid);

    std::vector<Session> snapshot() const; // ordered by spid
    // Sessions other than `spid` whose current database is `database` (case-insensitive).
    std::vector<int> othersIn(const std::string& database, int spid) const;
    bool inUseByOthers(const std::string& database, int spid) const
    {
        return !othersIn(database, spid).empty();
    }

    // Ends the session: it no longer counts as using its database, its connection is closed
    // (SessionContext::endConnection) and its running batch stops before its next statement.
    void end(int spid);
    bool ended(int spid) const;

private:
    struct Entry
    {
        Session session;
        std::function<void()> endConnection;
    };
    mutable std::mutex m_mutex;
    std::map<int, Entry> m_sessions;
    std::map<int, bool> m_ended;
};

} // namespace sandbox
