#pragma once
// A new, empty account set: the template backup restored as a new database
// whose files go to the data folder, then registered.

#include "core/accountsets/new_account_set_files.h"
#include "core/outcome/outcome.h"
#include "core/text/server_path.h"

#include <QString>

#include <stop_token>

namespace corvane {

class Decisions;
class ProgressSink;
class ServerSession;

struct CreateAccountSetRequest
{
    QString accountSetName; // as typed; trimmed here for every use
    QString databaseName;   // as typed; trimmed here for every use
    // ProgramPlaces::templateBackup() and dataFolder(), as written here (asWrittenHere): the
    // server reads the template and writes the new files by the program directory's names.
    ServerPath templateFile;
    ServerPath dataFolder;
    // A fresh connection before the checks, as each click of the dialog makes. The command line
    // has just connected and leaves it off.
    bool checkConnection = false;
};

// The whole click: the connection check (when asked for; its failure is told through
// `decisions.connectionCheckFailed` and the sequence carries on, the server steps then fail),
// then the refusals in this order: AccountSetNameEmpty, DatabaseNameEmpty, TemplateMissing
// (this machine's disk), DatabaseExists, RegistryScriptMissing; then the restore and the
// registration. Success message "新建账套成功". A failed registration after the restore leaves
// the database unregistered (serverChanged). A stop is honoured before the restore only: once
// the server has the database, it is registered.
Outcome createAccountSet(ServerSession& session, const CreateAccountSetRequest& request,
                         Decisions& decisions, ProgressSink* progress = nullptr,
                         std::stop_token stop = {});

} // namespace corvane
