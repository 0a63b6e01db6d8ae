#include "core/server/certificate_refusal.h"
#include "core/server/driver_choice.h"
#include "core/server/server_error.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(DriverChoice, TheFirstInstalledOfTheKnownListWins)
{
    const struct
    {
        QStringList installed;
        std::optional<QString> chosen;
    } cases[] = {
        // What Windows has without any SQL Server client installed.
        {{QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)"), QStringLiteral("SQL Server")},
         QStringLiteral("SQL Server")},
        // Order of the list decides, not the order the driver manager lists them in.
        {{QStringLiteral("SQL Server"), QStringLiteral("SQL Server Native Client 11.0"),
          QStringLiteral("ODBC Driver 17 for SQL Server")},
         QStringLiteral("ODBC Driver 17 for SQL Server")},
        {{QStringLiteral("ODBC Driver 17 for SQL Server"),
          QStringLiteral("ODBC Driver 18 for SQL Server")},
         QStringLiteral("ODBC Driver 18 for SQL Server")},
        {{QStringLiteral("ODBC Driver 13 for SQL Server"),
          QStringLiteral("ODBC Driver 13.1 for SQL Server")},
         QStringLiteral("ODBC Driver 13.1 for SQL Server")},
        {{QStringLiteral("SQL Server Native Client 10.0"),
          QStringLiteral("ODBC Driver 11 for SQL Server")},
         QStringLiteral("ODBC Driver 11 for SQL Server")},
        {{QStringLiteral("SQL Server Native Client 10.0"),
          QStringLiteral("SQL Server Native Client 11.0")},
         QStringLiteral("SQL Server Native Client 11.0")},
        // Spelt as the driver manager spells it; case does not matter.
        {{QStringLiteral("odbc driver 17 for sql server")},
         QStringLiteral("odbc driver 17 for sql server")},
        // Under Wine: the host's unixODBC list.
        {{QStringLiteral("FreeTDS")}, std::nullopt},
        {{}, std::nullopt},
        // A name that only starts like a known one is another driver.
        {{QStringLiteral("SQL Server Native Client 11.0 (old)"), QStringLiteral("SQL Serverx")},
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseDriver(c.installed), c.chosen) << c.installed.join(u'|').toStdString();
    EXPECT_EQ(knownSqlServerDrivers().size(), 8);
    EXPECT_EQ(knownSqlServerDrivers().front(), QStringLiteral("ODBC Driver 18 for SQL Server"));
    EXPECT_EQ(knownSqlServerDrivers().back(), QStringLiteral("SQL Server"));
}

TEST(DriverChoice, AConfiguredDriverIsUsedWithoutAskingTheDriverManager)
{
    bool asked = false;
    const auto lister = [&] {
        asked = true;
        return QStringList{QStringLiteral("SQL Server")};
    };
    EXPECT_EQ(driverToUse(QStringLiteral("FreeTDS"), lister), QStringLiteral("FreeTDS"));
    EXPECT_FALSE(asked);
    EXPECT_EQ(driverToUse(QStringLiteral("  "), lister), QStringLiteral("SQL Server"));
    EXPECT_TRUE(asked);
}

TEST(DriverChoice, NoDriverSaysWhatWasLookedForAndWhatToDo)
{
    try {
        driverToUse(QString(), [] { return QStringList{QStringLiteral("FreeTDS")}; });
        FAIL() << "expected a refusal";
    } catch (const ServerError& e) {
        EXPECT_TRUE(
            e.description().contains(QStringLiteral("本机没有找到 SQL Server 的 ODBC 驱动程序")));
        for (const QString& name : knownSqlServerDrivers())
            EXPECT_TRUE(e.description().contains(name)) << name.toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("[Server] OdbcDriver")));
    }
}

TEST(CertificateRefusal, SaysWhichSettingToChangeForTheDriverInUse)
{
    const ServerMessages untrusted{
        {QStringLiteral("08001"), -2146893019,
         QStringLiteral("[Microsoft][ODBC Driver 17 for SQL Server]SSL Provider: The certificate "
                        "chain was issued by an authority that is not trusted.")}};
    const ServerMessages wrongName{
        {QStringLiteral("08001"), -2146893022,
         QStringLiteral("[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: The target "
                        "principal name is incorrect.")}};
    const ServerMessages linuxDriver18{
        {QStringLiteral("08001"), 1,
         QStringLiteral("[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: "
                        "[error:0A000086:SSL routines::certificate verify failed:self-signed "
                        "certificate]")}};
    const ServerMessages chinese{
        {QStringLiteral("08001"), 0,
         QStringLiteral("[Microsoft][ODBC Driver 17 for SQL Server]SSL "
                        "提供程序: 证书链是由不受信任的颁发机构颁发的。")}};
    const ServerMessages login{
        {QStringLiteral("28000"), 18456, QStringLiteral("Login failed for user 'sa'.")}};
    for (const ServerMessages& m : {untrusted, wrongName, linuxDriver18, chinese})
        EXPECT_TRUE(isCertificateRefusal(m)) << m.front().text.toStdString();
    EXPECT_FALSE(isCertificateRefusal(login));

    const ServerError refused = ServerError::fromMessages(untrusted);
    const struct
    {
        DriverFamily family;
        bool trust;
        QString advice;
    } cases[] = {
        {DriverFamily::Driver18, false, QStringLiteral("设置 TrustServerCertificate=true")},
        {DriverFamily::Driver17, false, QStringLiteral("设置 TrustServerCertificate=true")},
        {DriverFamily::NativeClient, false, QStringLiteral("设置 TrustServerCertificate=true")},
        {DriverFamily::LegacySqlServer, false, QStringLiteral("不能跳过证书验证")},
        {DriverFamily::Driver18, true, QStringLiteral("已经设置")},
    };
    for (const auto& c : cases) {
        const std::optional<ServerError> error = certificateRefusal(refused, c.family, c.trust);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->description().contains(c.advice)) << error->description().toStdString();
        EXPECT_TRUE(error->description().contains(QStringLiteral("corvane.ini")) || c.trust);
        // The driver's own text follows, and the number stays the driver's.
        EXPECT_TRUE(error->description().endsWith(refused.description()));
        EXPECT_EQ(error->number(), refused.number());
        EXPECT_EQ(error->sqlState(), QStringLiteral("08001"));
    }
    EXPECT_FALSE(
        certificateRefusal(ServerError::fromMessages(login), DriverFamily::Driver18, false));
}
