#pragma once
// What a use case ended with. The dialogs and the command line turn it into their own words;
// `message` carries the product's Chinese text for a success or a refusal.

#include "core/outcome/error.h"
#include "core/outcome/server_message.h"

#include <QString>

#include <optional>

namespace corvane {

// The reasons a use case stops before it asks the server to change anything. A dialog moves
// the focus by them; the command line treats the input ones as wrong usage.
enum class Refusal
{
    None,
    AccountSetNameEmpty,        // 请输入账套名称 / 请输入新建账套名
    DatabaseNameEmpty,          // 请输入数据库名称 / 请输入新建账套数据库名
    DataFileEmpty,              // 请选择或输入数据MDF文件
    LogFileEmpty,               // 请选择或输入数据LDF文件
    AccountSetNotChosen,        // 请选择将要恢复的原账套 / 请选择要备份的账套
    BackupFileEmpty,            // 请选择或输入备份文件
    BackupFileNotOnThisMachine, // 备份文件 <F> 不存在,不能进行数据库恢复!
    BackupFolderEmpty,          // 请选择或输入存放路径
    BackupFileNameEmpty,        // 请输入文件名
    TemplateMissing,            // the template backup is not on this machine's disk
    DatabaseExists,             // the new database name is taken (letter case ignored)
    TargetMissing,              // the account set's database is not on the server
    RegistryScriptMissing,      // no ZTDB on the server and no ztdb.sql to create it with
    SystemDatabase,             // master, tempdb, model, msdb: never a restore target
    NotAnAccountSet,            // the command line's restore target is not a registered account set
    BackupSetMissing,           // the file holds no backup set at that position
    OtherDatabase,              // the backup set is of another database than the target
    UnsupportedFiles,           // the set holds FILESTREAM or full-text files
    Declined,                   // the person answered No to the use case's question
    BackupFolderHoldsNul,       // the folder (typed or loaded) holds a NUL character
    BackupFileNameHoldsNul,     // the backup file name holds a NUL character
    BackupFileHoldsNul,         // the backup file to read holds a NUL character
    DataFileHoldsNul,           // the data file to attach holds a NUL character
    LogFileHoldsNul,            // the log file to attach holds a NUL character
    LeftSingleUser,             // the restore target stays SINGLE_USER: no restore
};

enum class OutcomeKind
{
    Succeeded,
    Refused, // nothing was changed on the server
    Failed,  // the server (or the connection, or a local file) raised an error
    Stopped, // a stop was requested and the use case ended between two steps
};

struct Outcome
{
    OutcomeKind kind = OutcomeKind::Succeeded;
    Refusal refusal = Refusal::None;
    // The Chinese text of the success or the refusal; on failure empty, or the use case's own
    // failure message where it has one (attach).
    QString message;
    // The error on failure.
    std::optional<Error> error;
    // True when the server had finished some work before the failure (a restored or attached
    // database that could not be registered, a backup that could not be logged).
    bool serverChanged = false;
    // The messages of the main server operation (backup, restore, attach), in arrival order.
    ServerMessages messages;

    bool succeeded() const { return kind == OutcomeKind::Succeeded; }
    bool refused() const { return kind == OutcomeKind::Refused; }
    bool failed() const { return kind == OutcomeKind::Failed; }
    bool stopped() const { return kind == OutcomeKind::Stopped; }

    static Outcome success(QString text = {});
    static Outcome refusedWith(Refusal reason, QString text);
    static Outcome failure(Error error, bool changed = false);
    static Outcome stoppedBeforeEnd();
};

// errorText(*outcome.error) when it failed; empty otherwise.
QString errorText(const Outcome& outcome);

} // namespace corvane
