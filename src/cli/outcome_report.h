#pragma once

#include <QJsonObject>
#include <QString>

namespace corvane {
struct Error;
struct Outcome;
} // namespace corvane

namespace corvane::cli {

class CliContext;

// Prints a sequence's outcome the way every command does: the success text on
// standard output, a refusal or the server's error on standard error, the JSON
// document with `details` added. Exit status 0, 2 for a refusal of the input, 1
// otherwise.
// `failedWhat` names the operation on a failure whose outcome has no text of its own
// ("新建账套 ZT001 失败"); `printSuccess` false leaves the success text to the caller.
int reportOutcome(CliContext& context, const Outcome& outcome, QJsonObject details = {},
                  const QString& failedWhat = {}, bool printSuccess = true);

// A server error outside a sequence: message on standard error, JSON document;
// exit status 1.
// A stop requested with Ctrl-C ends it as "操作已中止" instead.
int reportServerError(CliContext& context, const QString& what, const Error& error);

} // namespace corvane::cli
