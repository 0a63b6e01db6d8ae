// Every place a client can read the server's version from tells of the same SQL Server 2019 RTM.
#include "engine_bed.h"
#include "protocol/prelogin.h"
#include "protocol/ssrp.h"
#include "protocol/tokens.h"
#include "protocol/wire_writer.h"

#include <gtest/gtest.h>

using namespace sandbox::testing;

namespace {

TEST(ServerVersion, EverySurfaceDescribesOneServer)
{
    EngineBed h;
    const auto props =
        h.runOk("SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS v, "
                "CAST(SERVERPROPERTY('ProductMajorVersion') AS nvarchar(128)) AS m, "
                "@@VERSION AS banner");
    const auto& p = props.results.at(0);
    EXPECT_EQ(p.text(0, "v"), "15.0.2000.5");
    EXPECT_EQ(p.text(0, "m"), "15");
    EXPECT_NE(p.text(0, "banner").find("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)"),
              std::string::npos)
        << p.text(0, "banner");

    // New databases and the system ones get the release's default compatibility level.
    h.runOk("CREATE DATABASE [Ledger]");
    const auto levels = h.runOk("SELECT name, compatibility_level FROM sys.databases");
    const auto& l = levels.results.at(0);
    ASSERT_FALSE(l.rows.empty());
    for (size_t i = 0; i < l.rows.size(); ++i)
        EXPECT_EQ(l.integer(i, "compatibility_level"), 150) << l.text(i, "name");
    EXPECT_EQ(h.runOk("SELECT cmptlevel FROM master.dbo.sysdatabases WHERE name = N'Ledger'")
                  .results.at(0)
                  .integer(0, "cmptlevel"),
              150);

    // A backup's header names the server that wrote it.
    const std::string bak = (h.root() / "ledger.bak").string();
    h.runOk("BACKUP DATABASE [Ledger] TO DISK = " + literal(bak));
    const auto header = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak));
    const auto& hd = header.results.at(0);
    const std::vector<std::pair<std::string, int64_t>> columns = {{"DatabaseVersion", 904},
                                                                  {"CompatibilityLevel", 150},
                                                                  {"SoftwareVersionMajor", 15},
                                                                  {"SoftwareVersionMinor", 0},
                                                                  {"SoftwareVersionBuild", 2000}};
    for (const auto& [column, expected] : columns)
        EXPECT_EQ(hd.integer(0, column), expected) << column;

    // PRELOGIN VERSION (bytes 26..31) and LOGINACK ProgVersion (its last four bytes): 15.0.2000.
    const auto prelogin = sandbox::tds::preloginResponse();
    ASSERT_GE(prelogin.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(prelogin.begin() + 26, prelogin.begin() + 32),
              (std::vector<uint8_t>{15, 0, 0x07, 0xD0, 0, 0}));
    sandbox::tds::WireWriter w;
    sandbox::tds::writeLoginAck(w, 0x74000004);
    const auto ack = w.take();
    ASSERT_GE(ack.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(ack.end() - 4, ack.end()),
              (std::vector<uint8_t>{15, 0, 0x07, 0xD0}));

    // SSRP's Version field.
    const auto reply =
        sandbox::ssrp::answer({0x02}, {sandbox::ssrp::instanceFromServerName("SANDBOX", 1433)});
    ASSERT_TRUE(reply);
    EXPECT_NE(std::string(reply->begin() + 3, reply->end()).find(";Version;15.0.2000.5;"),
              std::string::npos);
}

} // namespace
