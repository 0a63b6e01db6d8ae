// Build-time tool: writes the empty backup log (table Log, no rows) that ships beside the
// program. Usage: corvane-make-backuplog OUTPUT
// The store is made under a temporary name and renamed into place, so an interrupted build
// never leaves a half-made file under the real name.

#include "core/backuplog/backup_log_schema.h"

#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <system_error>

namespace {

int fail(const std::string& what)
{
    std::fprintf(stderr, "corvane-make-backuplog: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: corvane-make-backuplog OUTPUT");
    const std::filesystem::path output = argv[1];
    const std::filesystem::path temporary = output.string() + ".tmp";
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temporary.string().c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, corvane::kBackupLogCreateTable, nullptr, nullptr, &message);
    const std::string error = message ? message : (db ? sqlite3_errmsg(db) : "open failed");
    sqlite3_free(message);
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        std::filesystem::remove(temporary, ignored);
        return fail(temporary.string() + ": " + error);
    }

    std::error_code renameError;
    std::filesystem::rename(temporary, output, renameError);
    if (renameError)
        return fail(output.string() + ": " + renameError.message());
    return 0;
}
