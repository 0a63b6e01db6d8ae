#pragma once
// The pieces of the attach dialog's execution log: the header of one attach and the server's
// answer to a failed one.

#include "core/outcome/error.h"
#include "core/text/server_path.h"

#include <QDateTime>
#include <QString>

namespace corvane {

// "开始执行操作......", "服务器:<server>     绑定数据库:<db>", "当前时间:<date>
// <time>", each ended by CR LF.
QString attachLogHeader(const QString& serverName, const QString& databaseName,
                        const QDateTime& when);

// Every record of the failed call on a line of its own followed by a line with its number, each
// ended by CR LF: the error records in the order of the error's description (so the first two
// lines are the description's first line and the error number), then the informational ones
// (but the context changes every USE brings).
// Without records, the description and the number.
QString serverAnswerLines(const Error& error);

// True when an error record says the server could not open or activate the file `path` (5120,
// 5105) and names it.
bool serverCouldNotOpen(const Error& error, const ServerPath& path);

} // namespace corvane
