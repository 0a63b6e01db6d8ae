#pragma once
// A new, empty account set: the template backup restored as a new database
// whose files go to the data folder, then registered. The caller has checked
// the connection.

#include "core/sequences/new_account_set_files.h"
#include "core/sequences/sequence_outcome.h"

#include <QString>

namespace corvane {

class ProgressSink;
class ServerSession;

struct CreateAccountSetRequest
{
    QString accountSetName; // as typed; trimmed here for every use
    QString databaseName;   // as typed; trimmed here for every use
    QString templateFile = templateBackupPath();
    QString dataFolder = newAccountSetDataFolder();
};

// Refusals, in this order: AccountSetNameEmpty, DatabaseNameEmpty,
// TemplateMissing (this machine's disk), DatabaseExists. Success message
// "新建账套成功". A failed registration after the restore leaves the database
// unregistered (serverChanged).
SequenceOutcome createAccountSet(ServerSession& session, const CreateAccountSetRequest& request,
                                 ProgressSink* progress = nullptr);

} // namespace corvane
