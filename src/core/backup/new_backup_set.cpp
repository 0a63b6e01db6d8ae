#include "core/backup/new_backup_set.h"

#include "core/server/server_error.h"
#include "core/session/server_session.h"

#include <algorithm>
#include <thread>

namespace corvane {
namespace {

// The sets of this database in the file, by position.
std::vector<int> positionsOf(const std::vector<BackupSetHeader>& sets, const QString& database)
{
    std::vector<int> positions;
    for (const BackupSetHeader& set : sets)
        if (set.databaseName.compare(database, Qt::CaseInsensitive) == 0)
            positions.push_back(set.position);
    return positions;
}

// Waits up to `pause`, in short slices so that a stop is seen at once. False when stopped.
bool pauseUnlessStopped(std::chrono::milliseconds pause, const std::stop_token& stop)
{
    constexpr std::chrono::milliseconds slice(50);
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!stop.stop_requested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(slice, until - now));
    }
    return false;
}

} // namespace

int newSetOf(const std::optional<std::vector<BackupSetHeader>>& before,
             const std::vector<BackupSetHeader>& after, const QString& database)
{
    const std::vector<int> now = positionsOf(after, database);
    if (!before)
        return now.empty() ? 0 : *std::max_element(now.begin(), now.end());
    const std::vector<int> earlier = positionsOf(*before, database);
    int found = 0;
    int added = 0;
    for (int position : now) {
        if (std::find(earlier.begin(), earlier.end(), position) == earlier.end()) {
            found = position;
            ++added;
        }
    }
    return added == 1 ? found : 0;
}

SetAfterLostAnswer
lookForSetAfterLostAnswer(ServerSession& session, const ServerPath& file,
                          const std::optional<std::vector<BackupSetHeader>>& before,
                          const QString& database, std::chrono::milliseconds wait,
                          std::stop_token stop)
{
    // A backup still running holds the file: its set shows once it has finished, so the file is
    // read again for a while rather than once.
    constexpr std::chrono::milliseconds between(250);
    const Error first = session.lastFailure();
    SetAfterLostAnswer found;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (session.server()->isConnected() || session.checkConnection()) {
            found.reconnected = true;
            // Without the sets before, the newest set could be an older one: nothing to tell.
            if (!before)
                break;
            try {
                found.after = session.server()->backups().restoreHeaderOnly(file);
                found.position = newSetOf(before, found.after, database);
            } catch (const ServerError&) {
                // Not there yet, or held by the backup: read again.
            }
        }
        if (found.position != 0 || std::chrono::steady_clock::now() >= until ||
            !pauseUnlessStopped(between, stop))
            break;
    }
    session.setLastFailure(first);
    return found;
}

} // namespace corvane
