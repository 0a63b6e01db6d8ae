#pragma once

#include "core/server/server_message.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace corvane {

// A failed server operation: the error the server (or the ODBC driver, when no server answered)
// reported. Raised by ManagementServer and the registry; the Try... procedures turn it into
// LastError.
class ServerError : public std::exception
{
public:
    ServerError(QString description, int number, QString sqlState = {},
                ServerMessages messages = {});

    // Builds the error from the diagnostic records of a failed ODBC call: the description is the
    // text of every error record (informational ones left out) joined with CR LF, the number
    // that of the first error record.
    static ServerError fromMessages(const ServerMessages& messages);

    const QString& description() const { return m_description; }
    int number() const { return m_number; }
    const QString& sqlState() const { return m_sqlState; }
    // Every record collected by the failed call, informational ones included, in arrival order.
    const ServerMessages& messages() const { return m_messages; }

    // description, CR LF, number in decimal: the session's LastError.
    QString lastErrorText() const;

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    int m_number = 0;
    QString m_sqlState;
    ServerMessages m_messages;
    QByteArray m_what;
};

} // namespace corvane
