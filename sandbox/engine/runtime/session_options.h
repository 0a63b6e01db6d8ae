#pragma once
// A session's SET options: what @@OPTIONS, @@TEXTSIZE, @@LANGUAGE, @@DATEFIRST and
// sys.dm_exec_sessions report and what the statements that depend on them read. A session
// starts from what its LOGIN7 asked for (SessionOptions::atLogin); a connection reset goes back
// to that state in one assignment.

#include "engine/api/engine_api.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

// One row of the languages the server knows (sys.syslanguages).
struct LanguageInfo
{
    std::string_view name;  // us_english, 简体中文, ...
    std::string_view alias; // English, Simplified Chinese, ...
    int langId = 0;
    std::string_view dateFormat; // mdy, dmy, ymd
    int dateFirst = 7;
};

// By name or alias, case-insensitively; nullptr for a language the server does not have.
const LanguageInfo* findLanguage(std::string_view nameOrAlias);
const LanguageInfo& defaultLanguage(); // us_english

struct SessionOptions
{
    // The @@OPTIONS bits, in its order.
    bool disableDefCnstChk = false;    // 1
    bool implicitTransactions = false; // 2
    bool cursorCloseOnCommit = false;  // 4
    bool ansiWarnings = false;         // 8
    bool ansiPadding = false;          // 16
    bool ansiNulls = false;            // 32
    bool arithAbort = false;           // 64
    bool arithIgnore = false;          // 128
    bool quotedIdentifier = false;     // 256
    bool nocount = false;              // 512
    bool ansiNullDfltOn = false;       // 1024
    bool ansiNullDfltOff = false;      // 2048
    bool concatNullYieldsNull = false; // 4096
    bool numericRoundAbort = false;    // 8192
    bool xactAbort = false;            // 16384

    int64_t textSize = 4096;    // SET TEXTSIZE, bytes; -1 unlimited (shown as 2147483647)
    int64_t lockTimeoutMs = -1; // SET LOCK_TIMEOUT: -1 waits for ever
    int64_t rowCount = 0;       // SET ROWCOUNT: 0 = all
    int deadlockPriority = 0;   // LOW -5, NORMAL 0, HIGH 5
    int isolationLevel = 2;     // 1 READ UNCOMMITTED, 2 READ COMMITTED, 3, 4 SERIALIZABLE, 5
    std::string language = "us_english";
    std::string dateFormat = "mdy";
    int dateFirst = 7;

    int32_t atAtOptions() const;
    // ANSI_DEFAULTS is reported ON when every option it sets is on.
    bool ansiDefaults() const;
    // A new column's nullability when CREATE TABLE does not say (ANSI_NULL_DFLT_ON / _OFF; the
    // database option ANSI_NULL_DEFAULT is OFF everywhere here).
    bool newColumnsNullable() const { return ansiNullDfltOn; }

    // The state a session starts in. An ODBC or OLE DB client (LOGIN7 fODBC / fOLEDB) gets
    // ANSI_DEFAULTS with CURSOR_CLOSE_ON_COMMIT and IMPLICIT_TRANSACTIONS off,
    // CONCAT_NULL_YIELDS_NULL on and an unlimited TEXTSIZE, as SQL Server sets them; any other
    // client (DB-Library) starts with them all off. The LOGIN7 language, when the server has it,
    // sets the date order.
    static SessionOptions atLogin(const SessionContext& session);
    void setLanguage(const LanguageInfo& language);
};

} // namespace sandbox
