#include "core/server/connection_string.h"
#include "core/server/server_error.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {
ConnectionTarget freeTdsTarget(const QString& password)
{
    ConnectionTarget t;
    t.driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
    t.host = QStringLiteral("127.0.0.1");
    t.port = 14330;
    t.login = QStringLiteral("sa");
    t.password = password;
    t.encryption = QStringLiteral("off");
    return t;
}
} // namespace

TEST(ConnectionString, DriverFamilyFollowsTheDriverName)
{
    const struct
    {
        const char* driver;
        DriverFamily family;
    } cases[] = {
        {"/usr/lib/odbc/libtdsodbc.so", DriverFamily::FreeTds},
        {"FreeTDS", DriverFamily::FreeTds},
        {"ODBC Driver 18 for SQL Server", DriverFamily::Driver18},
        {"/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1", DriverFamily::Driver18},
        {"ODBC Driver 17 for SQL Server", DriverFamily::Driver17},
        {"ODBC Driver 13.1 for SQL Server", DriverFamily::Driver17},
        {"ODBC Driver 13 for SQL Server", DriverFamily::Driver17},
        {"odbc driver 11 for sql server", DriverFamily::Driver17},
        {"SQL Server Native Client 11.0", DriverFamily::NativeClient},
        {"SQL Server Native Client 10.0", DriverFamily::NativeClient},
        {"SQL Server", DriverFamily::LegacySqlServer},
        {"sql server", DriverFamily::LegacySqlServer},
        {"C:\\Windows\\System32\\SQLSRV32.dll", DriverFamily::LegacySqlServer},
        // Unknown: Microsoft's forms, nothing assumed about certificates.
        {"Some Other Driver", DriverFamily::Driver17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driverFamilyOf(QString::fromUtf8(c.driver)), c.family) << c.driver;
}

TEST(ConnectionString, ValuesAreBracedOnlyWhenNeeded)
{
    const struct
    {
        QString value;
        QString freeTds;
        QString microsoft;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString(), QString()},
        {QStringLiteral("a;b}c"), QStringLiteral("{a;b}c}"), QStringLiteral("{a;b}}c}")},
        {QStringLiteral("x=y"), QStringLiteral("{x=y}"), QStringLiteral("{x=y}")},
        {QStringLiteral("{x"), QStringLiteral("{{x}"), QStringLiteral("{{x}")},
        {QStringLiteral(" sp "), QStringLiteral("{ sp }"), QStringLiteral("{ sp }")},
        {QStringLiteral("end}"), QStringLiteral("{end}}"), QStringLiteral("{end}}}")},
        {QStringLiteral("密码"), QStringLiteral("密码"), QStringLiteral("密码")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteConnectionValue(QStringLiteral("PWD"), c.value, DriverFamily::FreeTds),
                  c.freeTds);
        EXPECT_EQ(quoteConnectionValue(QStringLiteral("PWD"), c.value, DriverFamily::Driver17),
                  c.microsoft);
        EXPECT_EQ(
            quoteConnectionValue(QStringLiteral("PWD"), c.value, DriverFamily::LegacySqlServer),
            c.microsoft);
    }
}

TEST(ConnectionString, FreeTdsRefusesAValueItCannotExpressWithoutShowingIt)
{
    try {
        buildConnectionString(freeTdsTarget(QStringLiteral("se};cret")));
        FAIL() << "expected a refusal";
    } catch (const ServerError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("密码")));
        EXPECT_FALSE(errorText(e.error()).contains(QStringLiteral("se};cret")));
    }
    ConnectionTarget ms = freeTdsTarget(QStringLiteral("se};cret"));
    ms.driver = QStringLiteral("ODBC Driver 18 for SQL Server");
    EXPECT_TRUE(buildConnectionString(ms).contains(QStringLiteral("PWD={se}};cret};")));
}

TEST(ConnectionString, FreeTdsStringHasEveryPartAndEndsWithSemicolon)
{
    ConnectionTarget t = freeTdsTarget(QStringLiteral("a;b}c"));
    t.database = QStringLiteral("master");
    EXPECT_EQ(
        buildConnectionString(t),
        QStringLiteral("DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};SERVER=127.0.0.1;"
                       "PORT=14330;UID=sa;PWD={a;b}c};DATABASE=master;TDS_Version=7.4;"
                       "Encryption=off;ClientCharset=UTF-8;APP=corvane;"));
}

TEST(ConnectionString, MicrosoftStringUsesTcpHostPortOrInstance)
{
    ConnectionTarget t = freeTdsTarget(QStringLiteral("pw"));
    t.driver = QStringLiteral("ODBC Driver 17 for SQL Server");
    EXPECT_EQ(buildConnectionString(t),
              QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};Server=tcp:127.0.0.1,14330;"
                             "UID=sa;PWD=pw;Encrypt=no;APP=corvane;"));
    t.port = 0;
    t.instance = QStringLiteral("SQLEXPRESS");
    EXPECT_TRUE(buildConnectionString(t).contains(QStringLiteral("Server=127.0.0.1\\SQLEXPRESS;")));
}

// Every family under every Encryption setting, with and without TrustServerCertificate: the
// Encrypt value is always said for Microsoft's drivers (Driver 18's own default would check the
// certificate), and TrustServerCertificate only goes with require, to the drivers that take it.
TEST(ConnectionString, EveryFamilyMapsEncryptionAndTrustItsOwnWay)
{
    const QString prefix = QStringLiteral("UID=sa;PWD=pw;");
    const struct
    {
        QString driver;
        QString server; // the server part, up to UID
        bool takesTrust;
    } families[] = {
        {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"),
         QStringLiteral("SERVER=127.0.0.1;PORT=14330;"), false},
        {QStringLiteral("ODBC Driver 18 for SQL Server"),
         QStringLiteral("Server=tcp:127.0.0.1,14330;"), true},
        {QStringLiteral("ODBC Driver 17 for SQL Server"),
         QStringLiteral("Server=tcp:127.0.0.1,14330;"), true},
        {QStringLiteral("ODBC Driver 13.1 for SQL Server"),
         QStringLiteral("Server=tcp:127.0.0.1,14330;"), true},
        {QStringLiteral("ODBC Driver 11 for SQL Server"),
         QStringLiteral("Server=tcp:127.0.0.1,14330;"), true},
        {QStringLiteral("SQL Server Native Client 11.0"),
         QStringLiteral("Server=tcp:127.0.0.1,14330;"), true},
        {QStringLiteral("SQL Server Native Client 10.0"),
         QStringLiteral("Server=tcp:127.0.0.1,14330;"), true},
        {QStringLiteral("SQL Server"), QStringLiteral("Server=127.0.0.1,14330;Network=DBMSSOCN;"),
         false},
    };
    const struct
    {
        QString setting;
        QString freeTds;   // after PWD, up to ClientCharset
        QString microsoft; // the Encrypt pair
        bool required;
    } settings[] = {
        {QStringLiteral("request"), QStringLiteral("TDS_Version=7.4;Encryption=request;"),
         QStringLiteral("Encrypt=no;"), false},
        {QStringLiteral("require"), QStringLiteral("TDS_Version=7.4;Encryption=require;"),
         QStringLiteral("Encrypt=yes;"), true},
        {QStringLiteral("off"), QStringLiteral("TDS_Version=7.4;Encryption=off;"),
         QStringLiteral("Encrypt=no;"), false},
        {QStringLiteral(" Require "), QStringLiteral("TDS_Version=7.4;Encryption=require;"),
         QStringLiteral("Encrypt=yes;"), true},
        // Unset: FreeTDS keeps its default, the others are told "no".
        {QString(), QStringLiteral("TDS_Version=7.4;"), QStringLiteral("Encrypt=no;"), false},
    };
    for (const auto& family : families) {
        const bool freeTds = driverFamilyOf(family.driver) == DriverFamily::FreeTds;
        EXPECT_EQ(takesTrustServerCertificate(driverFamilyOf(family.driver)), family.takesTrust);
        for (const auto& setting : settings) {
            for (const bool trust : {false, true}) {
                ConnectionTarget t = freeTdsTarget(QStringLiteral("pw"));
                t.driver = family.driver;
                t.encryption = setting.setting;
                t.trustServerCertificate = trust;
                const QString head = QStringLiteral("DRIVER={") + family.driver +
                                     QStringLiteral("};") + family.server + prefix;
                QString expected = head;
                if (freeTds) {
                    expected += setting.freeTds + QStringLiteral("ClientCharset=UTF-8;");
                } else {
                    expected += setting.microsoft;
                    if (setting.required && trust && family.takesTrust)
                        expected += QStringLiteral("TrustServerCertificate=yes;");
                }
                expected += QStringLiteral("APP=corvane;");
                EXPECT_EQ(buildConnectionString(t), expected)
                    << family.driver.toStdString() << " / " << setting.setting.toStdString()
                    << (trust ? " / trust" : "");
            }
        }
    }
}

TEST(ConnectionString, UnknownEncryptionIsRefusedNotWeakened)
{
    for (const char* driver : {"FreeTDS", "ODBC Driver 18 for SQL Server", "SQL Server"}) {
        for (const char* value : {"strict", "yes", "mandatory"}) {
            ConnectionTarget t = freeTdsTarget(QStringLiteral("pw"));
            t.driver = QString::fromUtf8(driver);
            t.encryption = QString::fromUtf8(value);
            try {
                buildConnectionString(t);
                ADD_FAILURE() << driver << " took Encryption=" << value;
            } catch (const ServerError& e) {
                EXPECT_TRUE(e.description().contains(QStringLiteral("[Server] Encryption")));
                EXPECT_TRUE(e.description().contains(QString::fromUtf8(value)));
            }
        }
    }
}

TEST(ConnectionString, LegacyDriverNamesAnInstanceOrAHostAlone)
{
    ConnectionTarget t = freeTdsTarget(QStringLiteral("pw"));
    t.driver = QStringLiteral("SQL Server");
    t.port = 0;
    t.instance = QStringLiteral("SQLEXPRESS");
    EXPECT_TRUE(buildConnectionString(t).startsWith(
        QStringLiteral("DRIVER={SQL Server};Server=127.0.0.1\\SQLEXPRESS;UID=sa;")));
    t.instance.clear();
    EXPECT_TRUE(buildConnectionString(t).startsWith(
        QStringLiteral("DRIVER={SQL Server};Server=127.0.0.1;UID=sa;")));
}
