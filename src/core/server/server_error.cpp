#include "core/server/server_error.h"

#include <QStringList>

namespace corvane {

ServerError::ServerError(QString description, int number, QString sqlState, ServerMessages messages)
    : m_description(std::move(description)), m_number(number), m_sqlState(std::move(sqlState)),
      m_messages(std::move(messages)), m_what(m_description.toUtf8())
{
}

ServerError ServerError::fromMessages(const ServerMessages& messages)
{
    QStringList lines;
    const ServerMessage* first = nullptr;
    for (const ServerMessage& m : messages) {
        if (m.isInformational())
            continue;
        if (first == nullptr)
            first = &m;
        // FreeTDS repeats some connection errors; one line each is enough.
        if (!lines.contains(m.text))
            lines.append(m.text);
    }
    if (first == nullptr) {
        // A failure without an error record: report the last message there is.
        if (messages.empty())
            return ServerError(QStringLiteral("服务器操作失败，未返回错误信息"), 0);
        const ServerMessage& last = messages.back();
        return ServerError(last.text, last.number, last.sqlState, messages);
    }
    return ServerError(lines.join(QStringLiteral("\r\n")), first->number, first->sqlState,
                       messages);
}

QString ServerError::lastErrorText() const
{
    return m_description + QStringLiteral("\r\n") + QString::number(m_number);
}

} // namespace corvane
