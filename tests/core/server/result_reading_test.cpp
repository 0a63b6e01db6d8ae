#include "core/server/result_reading.h"

#include <gtest/gtest.h>

using namespace corvane;

// datetime as every driver gives it, and the newer types as the legacy "SQL Server" driver does:
// nvarchar text with up to seven decimals, an offset, or a date alone.
TEST(ResultReading, DateTimeTextOfEveryDriverIsRead)
{
    const QDate day(2024, 1, 2);
    const struct
    {
        std::optional<QString> text;
        QDateTime expected;
    } cases[] = {
        {QStringLiteral("2024-01-02 10:11:12.123"), QDateTime(day, QTime(10, 11, 12, 123))},
        {QStringLiteral("2024-01-02 10:11:12"), QDateTime(day, QTime(10, 11, 12))},
        {QStringLiteral("2024-01-02 10:11"), QDateTime(day, QTime(10, 11))},
        {QStringLiteral("2024-01-02T10:11:12.5"), QDateTime(day, QTime(10, 11, 12, 500))},
        // datetime2(7) as nvarchar: decimals beyond the millisecond are cut, not rounded up.
        {QStringLiteral("2024-01-02 10:11:12.1239999"), QDateTime(day, QTime(10, 11, 12, 123))},
        {QStringLiteral("2024-01-02 23:59:59.9999999"), QDateTime(day, QTime(23, 59, 59, 999))},
        // date as nvarchar.
        {QStringLiteral("2024-01-02"), QDateTime(day, QTime(0, 0))},
        // datetimeoffset as nvarchar.
        {QStringLiteral("2024-01-02 10:11:12.1234567 +08:00"),
         QDateTime(day, QTime(10, 11, 12, 123), Qt::OffsetFromUTC, 8 * 3600)},
        {QStringLiteral("2024-01-02 10:11:12 -05:30"),
         QDateTime(day, QTime(10, 11, 12), Qt::OffsetFromUTC, -(5 * 3600 + 1800))},
        {QStringLiteral("2024-01-02T10:11:12Z"),
         QDateTime(day, QTime(10, 11, 12), Qt::OffsetFromUTC, 0)},
        {QStringLiteral(" 2024-01-02 10:11:12.000 "), QDateTime(day, QTime(10, 11, 12))},
        // NULL and what no date type gives.
        {std::nullopt, QDateTime()},
        {QString(), QDateTime()},
        {QStringLiteral("Jan  2 2024 10:11AM"), QDateTime()},
        {QStringLiteral("2024-02-30 10:11:12"), QDateTime()},
        {QStringLiteral("2024-01-02 25:11:12"), QDateTime()},
        {QStringLiteral("10:11:12.1234567"), QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime got = parseServerDateTime(c.text);
        EXPECT_EQ(got, c.expected) << c.text.value_or(QStringLiteral("NULL")).toStdString();
        EXPECT_EQ(got.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(got.timeSpec(), c.expected.timeSpec());
        }
    }
}

TEST(ResultReading, DateTimeLiteralIsTheFormEveryDateFormatReads)
{
    EXPECT_EQ(serverDateTimeLiteral(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6))),
              QStringLiteral("2024-01-02T03:04:05.006"));
    const QDateTime read = parseServerDateTime(QStringLiteral("2024-11-12 13:14:15.167"));
    EXPECT_EQ(serverDateTimeLiteral(read), QStringLiteral("2024-11-12T13:14:15.167"));
}
