#pragma once
// SQL Server's messages for the maintenance statements, with its numbers, severities, states and
// texts. Names and paths are passed as UTF-8 and used only as text.

#include "engine/api/sql_error.h"

#include <cstdint>
#include <string>

namespace sandbox::maintenance::messages {

// 3013: "<statement> is terminating abnormally." (BACKUP DATABASE, RESTORE DATABASE,
// RESTORE FILELIST, RESTORE HEADERONLY, VERIFY DATABASE ...). Always the last error.
SqlError terminating(const std::string& statementName);

SqlError cannotOpenBackupDevice(const std::string& path, int windowsCode); // 3201
SqlError mediaIncorrectlyFormed(const std::string& path);                  // 3241
SqlError cannotFindFileId(int64_t position, const std::string& path);      // 4038
SqlError valueOutOfRange(int64_t value, const std::string& parameter);     // 3250
SqlError blockSizeNotPowerOfTwo();                                         // 3253
SqlError backupMustBeSerialized();                                         // 3023
SqlError writeFailed(const std::string& path, int windowsCode);            // 3202
SqlError tempdbNotAllowed();                                               // 3147
SqlError logBackupNotAllowed(const std::string& statementName);            // 4208
SqlError restorePermission(const std::string& database);                   // 3110
SqlError createDatabasePermission();                                       // 262 in master
SqlError exclusiveAccess();                                                // 3101
SqlError inUseByThisSession(const std::string& statementName, const std::string& database); // 3102
SqlError differentDatabase(const std::string& existing);                                    // 3154
SqlError logicalFileNotInDatabase(const std::string& logical, const std::string& database); // 3234
SqlError fileInUse(const std::string& path, const std::string& database);                   // 1834
// 3156: state 4 after 1834, state 3 after a failed directory lookup.
SqlError cannotRestoreFile(const std::string& logical, const std::string& path, uint8_t state = 4);
SqlError cannotRestoreOverExisting(const std::string& logical, const std::string& path); // 3142
SqlError fileClaimedTwice(const std::string& path, const std::string& first, int firstId,
                          const std::string& second, int secondId);                    // 3176
SqlError planningProblems();                                                           // 3119
SqlError setMadeByOtherStatement(const std::string& path, const std::string& creator); // 3135
SqlError mediaNameMismatch(const std::string& given, const std::string& media,
                           const std::string& device); // 4037
SqlError insufficientFreeSpace(const std::string& mountPoint, uint64_t required,
                               int64_t available);                         // 3257
SqlError noCurrentDatabaseBackup();                                        // 4214
SqlError tailNotBackedUp(const std::string& database);                     // 3159
SqlError cannotOpenPhysicalFile(const std::string& path, int windowsCode); // 5120
SqlError notPrimaryFile(const std::string& path);                          // 5171
// A readable file whose header is no database file's; property: "FILE SIZE", "PageAudit".
SqlError invalidFileHeader(const std::string& path, const std::string& property); // 5172
std::string fileActivationFailure(const std::string& path);                       // 5111
std::string logCannotBeRebuilt();                                                 // 5113
std::string newLogFileCreated(const std::string& path);                           // 5182
SqlError filesDoNotMatch();                                                       // 5173
SqlError couldNotOpenNewDatabase(const std::string& database);                    // 1813
SqlError attachOfRestoringDatabase();                                             // 1824
SqlError indexNotFound(const std::string& name);                                  // 2727
SqlError dbccTableNotFound(const std::string& name);                              // 2501
SqlError dbccPermission(const std::string& login, const std::string& command);    // 2571
SqlError dbccDatabaseNotFound(const std::string& name);                           // 2520
SqlError dbccIncorrectStatement();                                                // 2526
SqlError dbccParameterIncorrect(int parameter);                                   // 2560
SqlError catalogAttributeMismatch(const std::string& attribute, const std::string& row,
                                  const std::string& view, const std::string& matchingRow,
                                  const std::string& matchingView); // 3853
// What a damaged page (SANDBOX DAMAGE DATABASE) makes BACKUP WITH CHECKSUM, RESTORE and
// DBCC CHECKDB say. Pages are written "(file:page)".
SqlError pageErrorDuringBackup(const std::string& database, int fileId, uint32_t page,
                               const std::string& path); // 3043
SqlError restoreWithoutChecksums();                      // 3187
SqlError backupSetDamaged();                             // 3189
struct DamagedObject
{
    int objectId = 0;
    std::string table;
    uint32_t page = 0;
};
SqlError pageNotProcessed(const DamagedObject& object); // 8928
SqlError pageTestFailed(const DamagedObject& object);   // 8939
// 8990, 8989 and 8958: severity 10, sent even under NO_INFOMSGS when errors were found.
std::string checkdbTableSummary(int consistencyErrors, const DamagedObject& object);
std::string checkdbDatabaseSummary(int consistencyErrors, const std::string& database);
std::string minimumRepairLevel(const std::string& database);

// Informational texts (severity 10, sent as class 0).
std::string percentProcessed(int percent); // 3211
std::string processedPages(uint64_t pages, const std::string& database, const std::string& logical,
                           int position); // 4035
std::string successfullyProcessed(const std::string& statementName, uint64_t pages,
                                  double seconds); // 3014
std::string backupSetValid(int position);          // 3262
inline constexpr const char* dbccCompleted =
    "DBCC execution completed. If DBCC printed error messages, contact your system administrator.";
std::string checkcatalogOnTempdb(); // 5230

} // namespace sandbox::maintenance::messages
