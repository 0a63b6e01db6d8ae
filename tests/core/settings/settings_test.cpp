#include "core/settings/app_settings.h"
#include "core/settings/verify_after_backup_setting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;

namespace {
// Sets or clears an environment variable for one test.
class EnvGuard
{
public:
    EnvGuard(const char* name, const char* value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        if (value)
            qputenv(name, QByteArray(value));
        else
            qunsetenv(name);
    }
    ~EnvGuard()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// Replaces the file's contents with text.
bool writeIni(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}
} // namespace

TEST(AppSettings, DefaultsWithoutFileOrEnvironment)
{
    EnvGuard a("CORVANE_LOCAL_SERVER", nullptr);
    EnvGuard b("CORVANE_DISCOVERY", nullptr);
    QTemporaryDir dir;
    const AppSettings s = AppSettings::load(dir.filePath(QStringLiteral("corvane.ini")));
    EXPECT_EQ(s.odbcDriver, QStringLiteral(CORVANE_DEFAULT_ODBC_DRIVER));
    EXPECT_EQ(s.localServer, QStringLiteral("127.0.0.1,1433"));
    EXPECT_EQ(s.encryption, QStringLiteral("request"));
    EXPECT_FALSE(s.trustServerCertificate);
    EXPECT_EQ(s.discoveryTargets, (QList<DiscoveryTarget>{{kBroadcastAddress, 1434}}));
    EXPECT_FALSE(s.startServiceCommand.isEmpty());
    EXPECT_LE(s.discoveryWaitMs, 2000);
}

// Written as people write them, unquoted: QSettings would make a list of a value with commas.
TEST(AppSettings, UnquotedValuesWithCommasAreReadAsWritten)
{
    EnvGuard a("CORVANE_LOCAL_SERVER", nullptr);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("corvane.ini"));
    ASSERT_TRUE(writeIni(
        ini, "[Server]\nLocalServer=127.0.0.1,14330\nOdbcDriver=/usr/lib/odbc/libtdsodbc.so\n"
             "StartServiceCommand=sc start MSSQL$A,B\n"));
    const AppSettings s = AppSettings::load(ini);
    EXPECT_EQ(s.localServer, QStringLiteral("127.0.0.1,14330"));
    EXPECT_EQ(s.odbcDriver, QStringLiteral("/usr/lib/odbc/libtdsodbc.so"));
    EXPECT_EQ(s.startServiceCommand, QStringLiteral("sc start MSSQL$A,B"));
}

TEST(AppSettings, SwitchesAreOffForFalseZeroNoAndOff)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("corvane.ini"));
    const AppSettings defaults = AppSettings::load(ini);
    EXPECT_TRUE(defaults.backupChecksum);
    EXPECT_TRUE(defaults.restoreSafetyBackup);
    for (const char* word : {"false", "0", "no", "OFF", " No "}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(writeIni(ini, QByteArray("[Backup]\nChecksum=") + word +
                                      "\nVerifyAfterBackup=" + word +
                                      "\n[Restore]\nSafetyBackup=" + word + "\n"));
        const AppSettings s = AppSettings::load(ini);
        EXPECT_FALSE(s.backupChecksum);
        EXPECT_FALSE(s.restoreSafetyBackup);
        EXPECT_FALSE(loadVerifyAfterBackup(ini));
    }
    ASSERT_TRUE(writeIni(ini, "[Backup]\nChecksum=true\n[Restore]\nSafetyBackup=1\n"));
    EXPECT_TRUE(AppSettings::load(ini).backupChecksum);
    EXPECT_TRUE(AppSettings::load(ini).restoreSafetyBackup);
}

// An empty OdbcDriver is kept empty (the logon then chooses an installed driver); Encryption is
// taken in any case and spacing; TrustServerCertificate is a switch.
TEST(AppSettings, DriverEncryptionAndTrustFromTheServerSection)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("corvane.ini"));
    ASSERT_TRUE(
        writeIni(ini, "[Server]\nOdbcDriver=\nEncryption= Require \nTrustServerCertificate=yes\n"));
    const AppSettings s = AppSettings::load(ini);
    EXPECT_TRUE(s.odbcDriver.isEmpty());
    EXPECT_EQ(s.encryption, QStringLiteral("require"));
    EXPECT_TRUE(s.trustServerCertificate);
    ASSERT_TRUE(writeIni(
        ini, "[Server]\nOdbcDriver=ODBC Driver 18 for SQL Server\nTrustServerCertificate=no\n"));
    const AppSettings t = AppSettings::load(ini);
    EXPECT_EQ(t.odbcDriver, QStringLiteral("ODBC Driver 18 for SQL Server"));
    EXPECT_EQ(t.encryption, QStringLiteral("request"));
    EXPECT_FALSE(t.trustServerCertificate);
}

TEST(AppSettings, FileValuesThenEnvironmentOverrides)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("corvane.ini"));
    ASSERT_TRUE(writeIni(ini,
                         "[Server]\nLocalServer=\"10.1.1.1,1500\"\nStartServiceCommand=\n"
                         "[Discovery]\nTargets=\"10.1.1.255:1434,10.2.2.2:1435\"\nWaitMs=800\n"));
    {
        EnvGuard a("CORVANE_LOCAL_SERVER", nullptr);
        EnvGuard b("CORVANE_DISCOVERY", nullptr);
        const AppSettings s = AppSettings::load(ini);
        EXPECT_EQ(s.localServer, QStringLiteral("10.1.1.1,1500"));
        EXPECT_TRUE(s.startServiceCommand.isEmpty());
        EXPECT_EQ(s.discoveryTargets, (QList<DiscoveryTarget>{{QStringLiteral("10.1.1.255"), 1434},
                                                              {QStringLiteral("10.2.2.2"), 1435}}));
        EXPECT_EQ(s.discoveryWaitMs, 800);
    }
    EnvGuard a("CORVANE_LOCAL_SERVER", "127.0.0.1,14330");
    EnvGuard b("CORVANE_DISCOVERY", "127.0.0.1:5000, 127.0.0.1:bad ,localhost:5001");
    const AppSettings s = AppSettings::load(ini);
    EXPECT_EQ(s.localServer, QStringLiteral("127.0.0.1,14330"));
    EXPECT_EQ(s.discoveryTargets, (QList<DiscoveryTarget>{{QStringLiteral("127.0.0.1"), 5000},
                                                          {QStringLiteral("localhost"), 5001}}));
}
