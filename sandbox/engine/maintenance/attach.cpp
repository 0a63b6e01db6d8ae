// CREATE DATABASE x ON (FILENAME = N'...') [, (FILENAME = N'...')] [LOG ON (...)] FOR ATTACH,
// and sp_attach_db: registers existing data and log files of the sandbox's format.
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"
#include "engine/maintenance/os_errors.h"
#include "engine/storage/file_size.h"
#include "engine/storage/serialization.h"

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace sandbox::maintenance {

namespace {

struct OpenedFile
{
    fs::path path;
    std::string bytes;
};

fs::path resolvedPath(const std::string& path, const storage::Instance& instance)
{
    const fs::path p(path);
    return p.is_absolute() ? p.lexically_normal() : (instance.dataDir() / p).lexically_normal();
}

// Opens one listed file as SQL Server does: missing, unreadable or held by another database
// is 5120 with the operating-system error.
OpenedFile openListed(ExecContext& ctx, const std::string& written)
{
    OpenedFile opened{resolvedPath(written, ctx.instance()), {}};
    if (ctx.instance().ownerOfPath(opened.path))
        throw messages::cannotOpenPhysicalFile(written, SharingViolation);
    if (const auto error = readWholeFile(opened.path, opened.bytes))
        throw messages::cannotOpenPhysicalFile(written, *error);
    return opened;
}

// The log file at `path` is this database's (its family GUID).
bool recordedLogMatches(const fs::path& path, const std::array<uint8_t, 16>& familyGuid)
{
    std::string bytes;
    if (readWholeFile(path, bytes))
        return false;
    try {
        return storage::deserializeLogFile(bytes).familyGuid == familyGuid;
    } catch (const storage::FormatError&) {
        return false;
    }
}

} // namespace

void executeAttach(const sql::AttachDatabaseStatement& s, ExecContext& ctx)
{
    if (!ctx.session().sysadmin)
        throw messages::createDatabasePermission();
    if (ctx.instance().find(s.database))
        throw errors::databaseExists(s.database);

    std::vector<std::string> listed;
    for (const auto& fileSpec : s.dataFiles)
        if (fileSpec.fileName)
            listed.push_back(*fileSpec.fileName);
    for (const auto& fileSpec : s.logFiles)
        if (fileSpec.fileName)
            listed.push_back(*fileSpec.fileName);
    if (listed.empty())
        throw errors::primaryFileRequired();

    // The primary file comes first; every listed file must open before anything is checked.
    std::vector<OpenedFile> files;
    for (const auto& written : listed)
        files.push_back(openListed(ctx, written));

    const OpenedFile& primary = files.front();
    if (storage::looksLikeLogFile(primary.bytes))
        throw messages::notPrimaryFile(listed.front());
    // Readable, but not a database file at all: its header fails SQL Server's checks (a size
    // that is no whole number of pages first).
    if (!storage::looksLikeDataFile(primary.bytes))
        throw messages::invalidFileHeader(
            listed.front(),
            primary.bytes.empty() || primary.bytes.size() % 8192 != 0 ? "FILE SIZE" : "PageAudit");
    storage::Database db;
    try {
        db = storage::deserializeDatabase(primary.bytes);
    } catch (const storage::FormatError&) {
        throw messages::cannotOpenPhysicalFile(listed.front(), HandleEof);
    }
    if (db.state == storage::DatabaseState::Restoring)
        throw messages::attachOfRestoringDatabase();

    // The other files must be this database's log (its family GUID).
    std::optional<fs::path> logPath;
    std::string logLogicalName;
    bool rebuiltLog = false;
    for (size_t i = 1; i < files.size(); ++i) {
        storage::LogFileHeader header;
        try {
            header = storage::deserializeLogFile(files[i].bytes);
        } catch (const storage::FormatError&) {
            ctx.sendError(messages::filesDoNotMatch());
            throw messages::couldNotOpenNewDatabase(s.database);
        }
        if (header.familyGuid != db.familyGuid || logPath) {
            ctx.sendError(messages::filesDoNotMatch());
            throw messages::couldNotOpenNewDatabase(s.database);
        }
        logPath = files[i].path;
        logLogicalName = header.logicalName;
    }

    // Without a listed log the recorded one is used when it is there and this database's.
    // Otherwise SQL Server reports the activation failure and rebuilds the log, but only for a
    // data file that was shut down cleanly (1813 with the cause otherwise): the new log goes to
    // the recorded path when that is free, else beside the data file.
    const storage::DatabaseFile* recordedLog = db.logFile();
    if (!logPath) {
        std::error_code ec;
        const bool recordedUsable = recordedLog && fs::exists(recordedLog->physicalPath, ec) &&
                                    !ctx.instance().ownerOfPath(recordedLog->physicalPath) &&
                                    recordedLogMatches(recordedLog->physicalPath, db.familyGuid);
        logLogicalName = recordedLog ? recordedLog->logicalName : db.name + "_log";
        if (recordedUsable) {
            logPath = recordedLog->physicalPath;
        } else {
            const fs::path wanted = recordedLog ? recordedLog->physicalPath
                                                : primary.path.parent_path() /
                                                      (primary.path.stem().string() + "_log.ldf");
            ctx.sendInfo(5111, messages::fileActivationFailure(wanted.string()), 1);
            if (!db.cleanShutdown) {
                ctx.sendInfo(5113, messages::logCannotBeRebuilt(), 1);
                throw messages::couldNotOpenNewDatabase(s.database);
            }
            const bool wantedFree = !fs::exists(wanted, ec) &&
                                    fs::is_directory(wanted.parent_path(), ec) &&
                                    !ctx.instance().ownerOfPath(wanted);
            logPath = wantedFree ? wanted
                                 : primary.path.parent_path() /
                                       (primary.path.stem().string() + "_log.ldf");
            rebuiltLog = true;
        }
    }
    const storage::DatabaseFile* recordedData = db.dataFile();
    const std::string dataLogicalName = recordedData ? recordedData->logicalName : db.name;
    // The sizes the files had, kept with the database; a rebuilt log starts anew.
    const int64_t dataPages = recordedData ? recordedData->sizePages : storage::initialFilePages;
    const int64_t logPages =
        recordedLog && !rebuiltLog ? recordedLog->sizePages : storage::initialFilePages;

    db.databaseId = 0;
    db.name = s.database;
    db.state = storage::DatabaseState::Online;
    db.files = {{1, false, dataLogicalName, primary.path, dataPages},
                {2, true, logLogicalName, *logPath, logPages}};
    if (rebuiltLog)
        db.logChainStarted =
            false; // a new log starts no chain: the next log backup needs a full one
    try {
        ctx.instance().add(std::move(db));
    } catch (const std::system_error& e) {
        throw messages::cannotOpenPhysicalFile(logPath->string(),
                                               windowsErrorFor(e.code(), *logPath));
    }
    if (rebuiltLog)
        ctx.sendInfo(5182, messages::newLogFileCreated(logPath->string()), 1);
}

} // namespace sandbox::maintenance
