#pragma once

#include <QString>

#include <vector>

namespace corvane {

// One diagnostic record as the ODBC driver hands it over: informational messages (SQLSTATE 01xxx,
// e.g. 3211 "N percent processed.", 2528) as well as errors.
struct ServerMessage
{
    QString sqlState;
    int number = 0; // native error: the server's message number, or the driver's own number
    QString text;   // as ODBC gives it, driver prefixes such as "[FreeTDS][SQL Server]" included

    bool isInformational() const { return sqlState.startsWith(QStringLiteral("01")); }
    // The text without the leading "[vendor][component]" prefixes, for reports.
    QString plainText() const;
};

using ServerMessages = std::vector<ServerMessage>;

// All texts joined with CR LF (reports, the attach log).
QString joinMessageTexts(const ServerMessages& messages, bool plain = false);

} // namespace corvane
