// servers, databases, tables, account-sets, backup-log, backup-contents:
// read-only listings.

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/field_line.h"
#include "cli/json_text.h"
#include "cli/outcome_report.h"
#include "core/backuplog/backup_log_store.h"
#include "core/registry/account_set_registry.h"
#include "core/session/server_listings.h"
#include "core/session/server_session.h"
#include "core/text/trim_spaces.h"

#include <QJsonArray>

#include <algorithm>

namespace corvane::cli {

namespace {

QString tableText(const TableInfo& table)
{
    return CliOutput::field(table.schema) + QLatin1Char('.') + CliOutput::field(table.name);
}

QString dateTimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A log row's date and time as they were stored (local time): no zone rules are needed for
// that, so none are consulted row by row.
QString dateTimeText(const BackupLogEntry& entry)
{
    const int year = entry.date.year();
    if (!entry.date.isValid() || !entry.time.isValid() || year < 0 || year > 9999)
        return dateTimeText(entry.dateTime());
    char text[19];
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, entry.date.month(), 2);
    text[7] = '-';
    put(8, entry.date.day(), 2);
    text[10] = ' ';
    put(11, entry.time.hour(), 2);
    text[13] = ':';
    put(14, entry.time.minute(), 2);
    text[16] = ':';
    put(17, entry.time.second(), 2);
    return QString::fromLatin1(text, 19);
}

// A listing cut short by a server error: its rows so far stay printed; the error goes to
// standard error (the JSON document, already started, carries it itself).
// A listing cut short by Ctrl-C: what was listed so far, then "stopped", never an error.
int finishStopped(CliContext& context, JsonListing& listing)
{
    listing.finish({{QStringLiteral("stopped"), true}}, false);
    context.out().message(QStringLiteral("操作已中止"));
    return exitFailure;
}

int reportListingError(CliContext& context, const QString& what, const Error& error)
{
    if (context.out().json()) {
        context.out().error(what, error);
        return exitFailure;
    }
    return reportServerError(context, what, error);
}

} // namespace

int runServers(CliContext& context)
{
    context.arguments().positional(0, QStringLiteral("servers"));
    ServerSession session(AppSettings::load(context.places().serverSettings()), context.places());
    QStringList names;
    if (!session.tryListNetworkServers(names)) {
        const QString lastError = session.lastError();
        context.out().message(QStringLiteral("查找服务器失败\n") + lastError);
        context.out().document({{QStringLiteral("error"), lastError}}, false);
        return exitFailure;
    }
    for (const QString& name : names)
        context.out().line(CliOutput::field(name));
    context.out().document({{QStringLiteral("servers"), QJsonArray::fromStringList(names)}}, true);
    return exitSuccess;
}

int runDatabases(CliContext& context)
{
    context.arguments().positional(0, QStringLiteral("databases"));
    if (!context.connect())
        return context.failureStatus();
    const bool json = context.out().json();
    JsonListing listing(context.out(), {}, QStringLiteral("databases"));
    const Outcome listed =
        streamDatabases(context.session(), context.stopToken(), [&](const QString& name) {
            CliOutput::stopWhenGone();
            if (json)
                listing.append(name);
            else
                context.out().line(CliOutput::field(name));
        });
    if (listed.stopped())
        return finishStopped(context, listing);
    if (listed.failed()) {
        listing.finish({{QStringLiteral("error"), errorObject(*listed.error)}}, false);
        return reportListingError(context, QStringLiteral("读取数据库列表失败"), *listed.error);
    }
    listing.finish({}, true);
    return exitSuccess;
}

int runTables(CliContext& context)
{
    const QString database =
        trimSpaces(context.arguments().positional(1, QStringLiteral("tables DB")).front());
    if (!context.connect())
        return context.failureStatus();
    const bool json = context.out().json();
    JsonListing listing(context.out(), {{QStringLiteral("database"), database}},
                        QStringLiteral("tables"));
    QByteArray element; // one row's JSON, its buffer reused (resize(0), not clear())
    const Outcome listed =
        streamTables(context.session(), database, context.stopToken(), [&](const TableInfo& table) {
            CliOutput::stopWhenGone();
            if (json) {
                // Members in key order, as a QJsonObject of them was written before.
                element.resize(0);
                JsonObjectWriter(element)
                    .add("isSystem", table.isSystem)
                    .add("name", table.name)
                    .add("schema", table.schema);
                listing.appendText(element);
            } else {
                context.out().line(tableText(table));
            }
        });
    if (listed.stopped())
        return finishStopped(context, listing);
    if (listed.failed()) {
        listing.finish({{QStringLiteral("error"), errorObject(*listed.error)}}, false);
        return reportListingError(
            context, QStringLiteral("读取数据库 %1 的表失败").arg(CliOutput::field(database)),
            *listed.error);
    }
    listing.finish({}, true);
    return exitSuccess;
}

int runAccountSets(CliContext& context)
{
    context.arguments().positional(0, QStringLiteral("account-sets"));
    if (!context.connect())
        return context.failureStatus();
    const AccountSetList listed = listAccountSets(context.session());
    if (!listed.outcome.succeeded())
        return reportServerError(context, QStringLiteral("读取账套列表失败"),
                                 listed.outcome.error.value_or(Error{}));
    QStringList databases;
    for (const AccountSet& set : listed.sets)
        databases.append(set.databaseName);
    const DatabaseAccessList access = listDatabaseAccess(context.session(), databases);
    if (!access.outcome.succeeded())
        return reportServerError(context, QStringLiteral("读取账套数据库的状态失败"),
                                 access.outcome.error.value_or(Error{}));
    QJsonArray sets;
    for (const AccountSet& set : listed.sets) {
        context.out().line(CliOutput::field(set.accountSetName) + QLatin1Char('\t') +
                           CliOutput::field(set.databaseName));
        // Under sys.databases' own names and texts; null for a database not on the server, and
        // user_access_desc for one that is not online, as the server leaves it.
        const auto found = std::find_if(
            access.databases.begin(), access.databases.end(), [&](const DatabaseAccess& d) {
                return d.name.compare(set.databaseName, Qt::CaseInsensitive) == 0;
            });
        const auto value = [&](std::optional<QString> DatabaseAccess::*field) {
            return found == access.databases.end() || !((*found).*field)
                       ? QJsonValue(QJsonValue::Null)
                       : QJsonValue(*((*found).*field));
        };
        sets.append(
            QJsonObject{{QStringLiteral("accountSet"), set.accountSetName},
                        {QStringLiteral("database"), set.databaseName},
                        {QStringLiteral("user_access_desc"), value(&DatabaseAccess::userAccess)},
                        {QStringLiteral("state_desc"), value(&DatabaseAccess::state)}});
    }
    context.out().document({{QStringLiteral("accountSets"), sets}}, true);
    return exitSuccess;
}

int runBackupLog(CliContext& context)
{
    context.arguments().positional(0, QStringLiteral("backup-log"));
    const bool json = context.out().json();
    JsonListing listing(context.out(), {}, QStringLiteral("entries"));
    QByteArray element; // one row's JSON or line, its buffer reused
    const Outcome read = BackupLogStore(context.places().backupLog())
                             .forEachBackupLogEntry([&](const BackupLogEntry& entry) {
                                 if (CliOutput::closed() || CliOutput::failed() ||
                                     context.stopToken().stop_requested())
                                     return false;
                                 const QString date = dateTimeText(entry);
                                 if (json) {
                                     element.resize(0);
                                     JsonObjectWriter(element)
                                         .add("id", entry.id)
                                         .add("date", date)
                                         .add("file", entry.filePath)
                                         .add("accountSet", entry.accountSetName)
                                         .add("database", entry.databaseName)
                                         .add("operator", entry.operatorName)
                                         .add("set", entry.position);
                                     listing.appendText(element);
                                 } else {
                                     element.resize(0);
                                     FieldLine(element)
                                         .add(entry.id)
                                         .add(date)
                                         .add(entry.accountSetName)
                                         .add(entry.databaseName)
                                         .add(entry.operatorName)
                                         .add(entry.filePath)
                                         .add(entry.position);
                                     CliOutput::writeBytes(element);
                                 }
                                 return true;
                             });
    if (const std::optional<Error>& error = read.error) {
        listing.finish({{QStringLiteral("error"), errorObject(*error)}}, false);
        context.out().error(QStringLiteral("读取备份日志失败"), *error);
        return exitFailure;
    }
    if (context.stopToken().stop_requested())
        return finishStopped(context, listing);
    listing.finish({}, true);
    return exitSuccess;
}

int runBackupContents(CliContext& context)
{
    const QString file =
        context.arguments().positional(1, QStringLiteral("backup-contents FILE")).front();
    if (!context.connect())
        return context.failureStatus();
    const BackupFileListing listed =
        listBackupFile(context.session(), ServerPath(file), context.stopToken());
    QJsonArray sets;
    for (size_t i = 0; i < listed.sets.size(); ++i) {
        const BackupSetHeader& header = listed.sets[i];
        context.out().line(QStringLiteral("备份集 %1: 数据库 %2, %3")
                               .arg(QString::number(header.position),
                                    CliOutput::field(header.databaseName),
                                    dateTimeText(header.backupStartDate)));
        if (i >= listed.files.size())
            break; // its file list failed
        QJsonArray files;
        for (const BackupFileEntry& entry : listed.files[i]) {
            context.out().line(QStringLiteral("    %1\t%2\t%3")
                                   .arg(CliOutput::field(entry.logicalName), QString(entry.type),
                                        CliOutput::field(entry.physicalName.text())));
            files.append(QJsonObject{{QStringLiteral("logicalName"), entry.logicalName},
                                     {QStringLiteral("physicalName"), entry.physicalName.text()},
                                     {QStringLiteral("type"), QString(entry.type)},
                                     {QStringLiteral("size"), entry.size}});
        }
        sets.append(QJsonObject{{QStringLiteral("set"), header.position},
                                {QStringLiteral("database"), header.databaseName},
                                {QStringLiteral("server"), header.serverName},
                                {QStringLiteral("type"), header.backupType},
                                {QStringLiteral("started"), dateTimeText(header.backupStartDate)},
                                {QStringLiteral("finished"), dateTimeText(header.backupFinishDate)},
                                {QStringLiteral("size"), header.backupSize},
                                {QStringLiteral("files"), files}});
    }
    if (!listed.outcome.succeeded())
        return reportServerError(context,
                                 QStringLiteral("读取备份文件 %1 失败").arg(CliOutput::field(file)),
                                 listed.outcome.error.value_or(Error{}));
    context.out().document({{QStringLiteral("file"), file}, {QStringLiteral("sets"), sets}}, true);
    return exitSuccess;
}

} // namespace corvane::cli
