#include "cli/cli_output.h"

#include "core/server/server_error.h"

#include <QJsonDocument>

#include <cstdio>

namespace corvane::cli {

namespace {
QString withLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}
} // namespace

void CliOutput::write(int fd, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::FILE* stream = fd == 2 ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void CliOutput::line(const QString& text) const
{
    if (!m_json)
        write(1, withLf(text) + QLatin1Char('\n'));
}

void CliOutput::message(const QString& text) const
{
    write(2, withLf(text) + QLatin1Char('\n'));
}

void CliOutput::serverError(const QString& context, const QString& description, int number) const
{
    QString text = context.isEmpty() ? QString() : context + QLatin1Char('\n');
    text += description + QStringLiteral("\n错误号: ") + QString::number(number);
    message(text);
}

void CliOutput::serverError(const QString& context, const ServerError& error) const
{
    serverError(context, error.description(), error.number());
}

void CliOutput::document(QJsonObject object, bool ok) const
{
    if (!m_json)
        return;
    object.insert(QStringLiteral("ok"), ok);
    write(1, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

QString CliOutput::oneLine(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return result;
}

QJsonObject errorObject(const QString& description, int number)
{
    return QJsonObject{{QStringLiteral("description"), description},
                       {QStringLiteral("number"), number}};
}

} // namespace corvane::cli
