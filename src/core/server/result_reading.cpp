#include "core/server/result_reading.h"

#include <QRegularExpression>

namespace corvane {

QString optionalText(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

QDateTime parseServerDateTime(const std::optional<QString>& value)
{
    if (!value)
        return {};
    // datetime and smalldatetime as every driver gives them, and datetime2, datetimeoffset and
    // date as the legacy "SQL Server" driver does: as nvarchar, with up to seven decimals and an
    // offset after a space.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?"
        "(?: ?(Z|[+-]\\d{2}:\\d{2}))?$"));
    const QRegularExpressionMatch m = form.match(value->trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = QString(m.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offsetSeconds = 0;
    if (zone != QStringLiteral("Z"))
        offsetSeconds = (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60) *
                        (zone.front() == QLatin1Char('-') ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

QString serverDateTimeLiteral(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

const ResultSet& firstResultSet(const StatementResult& result)
{
    static const ResultSet empty;
    return result.resultSets.empty() ? empty : result.resultSets.front();
}

QString columnText(const ResultSet& set, const std::vector<std::optional<QString>>& row,
                   const QString& column)
{
    const int index = set.columnIndex(column);
    return index < 0 ? QString() : optionalText(row[static_cast<size_t>(index)]);
}

} // namespace corvane
