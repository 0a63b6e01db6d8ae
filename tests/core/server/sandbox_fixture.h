#pragma once
// One test bed per test: a sandbox with its loopback SSRP port, a temporary program directory
// holding the shipped ztdb.sql, and the settings and places that point the core at both.

#include "core/server/management_server.h"
#include "core/settings/app_settings.h"
#include "core/text/server_path.h"
#include "sandbox_process.h"
#include "sql_text.h" // bracket() and literal(), written independently of the code under test
#include "test_bed.h"
#include "test_connection.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

inline const QString& saPassword = kSaPassword;

class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Options for the sandbox of this test; override to add logins or an instance name.
    virtual SandboxOptions sandboxOptions() const;

    SandboxProcess& sandbox() { return m_bed->sandbox(); }
    QString address() const { return m_bed->serverAddress(); }
    QString programDir() const { return m_bed->home().path(); }
    ProgramPlaces places() const { return m_bed->home().places(); }
    // A path inside the sandbox's data directory (backup files and data files go there).
    QString dataPath(const QString& name) const;
    // The same file as the server is handed it: the sandbox runs on this machine.
    ServerPath serverPath(const QString& name) const
    {
        return ServerPath::asWrittenHere(dataPath(name));
    }
    AppSettings settings() const { return m_bed->settings(); }
    // A session on settings() and places(), not connected.
    std::unique_ptr<ServerSession> newSession() const { return m_bed->newSession(); }

    // A ManagementServer connected as sa.
    std::unique_ptr<ManagementServer> connectSa();
    // Runs setup SQL as sa through the test client (not through the code under test).
    TestResult setup(const std::string& sql, const std::string& database = "master");
    // Batches the tool sent (APP=corvane) so far.
    std::vector<SandboxProcess::LogEntry> toolStatements() const;
    size_t toolStatementCount() const { return toolStatements().size(); }

private:
    std::unique_ptr<TestBed> m_bed;
};

} // namespace corvane::testing

// Readable QString values in test output and parameter lists.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace corvane {
inline void PrintTo(const ServerPath& path, std::ostream* os)
{
    ::PrintTo(path.text(), os);
}
} // namespace corvane
