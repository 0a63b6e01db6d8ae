#pragma once
// What an account-set sequence ended with. The dialogs and the command line
// turn it into their own words; `message` carries the product's Chinese text
// for a success or a refusal.

#include "core/server/server_error.h"
#include "core/server/server_message.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// The reasons a sequence stops before it asks the server to change anything. A
// dialog moves the focus by them; the command line treats the input ones as
// wrong usage.
enum class Refusal
{
    None,
    AccountSetNameEmpty, // 请输入账套名称 / 请输入新建账套名
    DatabaseNameEmpty,   // 请输入数据库名称 / 请输入新建账套数据库名
    DataFileEmpty,       // 请选择或输入数据MDF文件
    LogFileEmpty,        // 请选择或输入数据LDF文件
    AccountSetNotChosen, // 请选择将要恢复的原账套
    BackupFileEmpty,     // 请选择或输入备份文件
    TemplateMissing,     // the template backup is not on this machine's disk
    DatabaseExists,      // the new database name is taken (letter case ignored)
    TargetMissing,       // the account set's database is not on the server
};

enum class OutcomeKind
{
    Succeeded,
    Refused, // nothing was changed on the server
    Failed,  // the server (or the connection) raised an error
};

struct SequenceOutcome
{
    OutcomeKind kind = OutcomeKind::Succeeded;
    Refusal refusal = Refusal::None;
    // The Chinese text of the success or the refusal; on failure empty, or the sequence's own
    // failure message where it has one (attach).
    QString message;
    // The server's error on failure.
    std::optional<ServerError> error;
    // True when the server had finished some work before the failure (a restored
    // or attached database that could not be registered).
    bool serverChanged = false;
    // The messages of the main server operation (restore, attach), in arrival
    // order.
    ServerMessages messages;

    bool succeeded() const { return kind == OutcomeKind::Succeeded; }
    bool refused() const { return kind == OutcomeKind::Refused; }
    bool failed() const { return kind == OutcomeKind::Failed; }
    // Description, CR LF, number; empty unless failed.
    QString errorText() const { return error ? error->lastErrorText() : QString(); }

    static SequenceOutcome success(QString text);
    static SequenceOutcome refusedWith(Refusal reason, QString text);
    static SequenceOutcome failure(const ServerError& serverError, bool changed = false);
};

// Local time for the headers of the attach log and the check report (injected
// by tests).
using SequenceClock = std::function<QDateTime()>;

} // namespace corvane
