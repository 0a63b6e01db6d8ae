#include "test_bed.h"

#include "core/session/logon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace corvane::testing {

namespace {

const QString buildBinDir = QStringLiteral(CORVANE_BUILD_BIN_DIR);

void copyIfBuilt(const QString& relative, const QString& home)
{
    const QString source = buildBinDir + QLatin1Char('/') + relative;
    if (!QFileInfo::exists(source))
        return;
    const QString target = home + relative;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(source, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

} // namespace

ProgramHome::ProgramHome()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary program directory");
    const QString home = path();
    copyIfBuilt(QStringLiteral("ztdb.sql"), home);
    copyIfBuilt(QStringLiteral("Backup.mdb"), home);
    copyIfBuilt(QStringLiteral("data/quvex"), home);
    QDir().mkpath(dataFolder());
    // For corvane-cli runs, which read their settings from the program directory. The tool's
    // default Encryption=request: the sandbox encrypts the login, as SQL Server does, so no run
    // warns of a readable password.
    QFile ini(home + QStringLiteral("corvane.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write corvane.ini");
    ini.write("[Server]\nStartServiceCommand=true\nEncryption=request\n[Discovery]\nWaitMs=500\n"
              "InstanceLookupMs=1000\n");
}

bool ProgramHome::hasTemplate() const
{
    return QFileInfo::exists(path() + QStringLiteral("data/quvex"));
}

bool ProgramHome::hasBackupLog() const
{
    return QFileInfo::exists(path() + QStringLiteral("Backup.mdb"));
}

AppSettings sandboxSettings(const SandboxProcess& sandbox)
{
    AppSettings settings = AppSettings::defaults();
    settings.localServer = QString::fromStdString(sandbox.serverAddress());
    settings.discoveryTargets = {DiscoveryTarget{
        QStringLiteral("127.0.0.1"), quint16(sandbox.ssrpPort() > 0 ? sandbox.ssrpPort() : 9)}};
    settings.discoveryWaitMs = 500;
    settings.instanceLookupMs = 1000;
    settings.startServiceCommand = QStringLiteral("true");
    return settings;
}

TestBed::TestBed(SandboxOptions options)
    : m_sandbox(std::make_unique<SandboxProcess>(std::move(options)))
{
}

QString TestBed::serverAddress() const
{
    return QString::fromStdString(m_sandbox->serverAddress());
}

std::unique_ptr<ServerSession> TestBed::newSession() const
{
    return std::make_unique<ServerSession>(settings(), m_home.places());
}

std::unique_ptr<ServerSession> TestBed::connectSession() const
{
    auto session = newSession();
    if (!tryLogon(*session, serverAddress(), QStringLiteral("sa"), kSaPassword))
        throw std::runtime_error("logon failed: " + session->lastError().toStdString());
    return session;
}

TestResult TestBed::trySql(const std::string& text, const std::string& database) const
{
    TestConnection connection(m_sandbox->connectionString("sa", utf8(kSaPassword), database));
    return connection.execute(text);
}

std::string describeFailure(const TestResult& result)
{
    std::string text;
    for (const TestDiag& d : result.messages)
        text += d.sqlState + " " + std::to_string(d.native) + " " + d.text + "\n";
    return text;
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace corvane::testing
