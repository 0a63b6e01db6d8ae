// Option values out of SQL Server's ranges: the cause (3250 naming the option, 3253 for a block
// size that is no power of two), then 3013; nothing is read or written.
#include "engine_bed.h"
#include "sample_data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace sandbox::testing;

namespace {

class OptionValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createSampleDatabase(h, "Shop");
        bak = (h.root() / "shop.bak").string();
        h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak));
    }
    EngineBed h;
    std::string bak;
};

TEST_F(OptionValuesTest, OutOfRangeValuesAreRefusedWithTheOptionNamed)
{
    const std::string fresh = (h.root() / "fresh.bak").string();
    struct Case
    {
        std::string sql;
        int cause;
        std::string causeText;
        std::string statement;
    };
    const std::string from = " FROM DISK = " + literal(bak) + " WITH ";
    const std::string backup = "BACKUP DATABASE [Shop] TO DISK = " + literal(fresh) + " WITH ";
    const std::string range = "' is not within range for the ";
    const std::vector<Case> cases = {
        {"RESTORE DATABASE [Copy]" + from + "FILE = 0", 3250,
         "The value '0" + range + "FILE parameter.", "RESTORE DATABASE"},
        {"RESTORE HEADERONLY" + from + "FILE = 0", 3250, "The value '0" + range + "FILE parameter.",
         "RESTORE HEADERONLY"},
        {"RESTORE FILELISTONLY" + from + "FILE = 0", 3250,
         "The value '0" + range + "FILE parameter.", "RESTORE FILELIST"},
        {"RESTORE VERIFYONLY" + from + "FILE = 0", 3250, "The value '0" + range + "FILE parameter.",
         "VERIFY DATABASE"},
        {backup + "BLOCKSIZE = 256", 3250, "The value '256" + range + "BLOCKSIZE parameter.",
         "BACKUP DATABASE"},
        {backup + "BLOCKSIZE = 131072", 3250, "The value '131072" + range + "BLOCKSIZE parameter.",
         "BACKUP DATABASE"},
        {backup + "BLOCKSIZE = 1000", 3253,
         "The block size parameter must supply a value that is a power of 2.", "BACKUP DATABASE"},
        {backup + "BUFFERCOUNT = 0", 3250, "The value '0" + range + "BUFFERCOUNT parameter.",
         "BACKUP DATABASE"},
        {backup + "MAXTRANSFERSIZE = 4096", 3250,
         "The value '4096" + range + "MAXTRANSFERSIZE parameter.", "BACKUP DATABASE"},
        {"RESTORE DATABASE [Copy]" + from + "MAXTRANSFERSIZE = 8388608", 3250,
         "The value '8388608" + range + "MAXTRANSFERSIZE parameter.", "RESTORE DATABASE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto r = h.run(c.sql);
        ASSERT_EQ(r.numbers(), (std::vector<int>{c.cause, 3013})) << r.describe();
        EXPECT_EQ(r.messages[0].text, c.causeText);
        EXPECT_EQ(r.messages[0].severity, 16);
        EXPECT_EQ(r.messages[1].text, c.statement + " is terminating abnormally.");
    }
    EXPECT_FALSE(fs::exists(fresh));
    const auto copies = h.runOk("SELECT name FROM sys.databases WHERE name = N'Copy'");
    ASSERT_EQ(copies.results.size(), 1u);
    EXPECT_TRUE(copies.results[0].rows.empty());
}

TEST_F(OptionValuesTest, ValuesWithinTheRangesAreTaken)
{
    h.runOk("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) +
            " WITH BLOCKSIZE = 65536, BUFFERCOUNT = 7, MAXTRANSFERSIZE = 1048576");
    // A size between the bounds that is no multiple of 64 KB is rounded, not refused.
    const auto r = h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(bak) +
                           " WITH FILE = 2, BLOCKSIZE = 512, MAXTRANSFERSIZE = 100000");
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].rows.size(), 1u);
    EXPECT_EQ(r.results[0].integer(0, "Position"), 2);
}

TEST_F(OptionValuesTest, AMediaNameIsWrittenWhenTheMediaIsFormattedAndCheckedAfterwards)
{
    const std::string named = (h.root() / "named.bak").string();
    const std::string to = "BACKUP DATABASE [Shop] TO DISK = " + literal(named);
    h.runOk(to + " WITH MEDIANAME = N'Monthly', MEDIADESCRIPTION = N'月度'");
    const auto label = h.runOk("RESTORE LABELONLY FROM DISK = " + literal(named));
    EXPECT_EQ(label.results.at(0).text(0, "MediaName"), "Monthly");
    EXPECT_EQ(label.results.at(0).text(0, "MediaDescription"), "月度");

    const std::string mismatch =
        "The user-specified MEDIANAME \"Weekly\" does not match the MEDIANAME \"Monthly\" of "
        "the device \"" +
        named + "\".";
    struct Case
    {
        std::string sql;
        bool refused;
    };
    const std::vector<Case> cases = {
        {to + " WITH MEDIANAME = N'Monthly'", false},
        {to + " WITH MEDIANAME = N'Weekly'", true},
        {to + " WITH INIT, MEDIANAME = N'Weekly'", true}, // INIT keeps the media header
        {to + " WITH SKIP, MEDIANAME = N'Weekly'", false},
        {to, false}, // no name, no check
        {"RESTORE HEADERONLY FROM DISK = " + literal(named) + " WITH MEDIANAME = N'Weekly'", true},
        {"RESTORE VERIFYONLY FROM DISK = " + literal(named) + " WITH MEDIANAME = N'Monthly'",
         false},
        {"RESTORE DATABASE [Shop] FROM DISK = " + literal(named) +
             " WITH REPLACE, MEDIANAME = N'Weekly'",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto r = h.run(c.sql);
        if (!c.refused) {
            EXPECT_TRUE(r.ok()) << r.describe();
            continue;
        }
        ASSERT_EQ(r.numbers(), (std::vector<int>{4037, 3013})) << r.describe();
        EXPECT_EQ(r.messages[0].text, mismatch);
    }
    // Four sets in all: the refused statements wrote nothing.
    EXPECT_EQ(h.runOk("RESTORE HEADERONLY FROM DISK = " + literal(named)).results.at(0).rows.size(),
              4u);
    // FORMAT writes a new header with the new name.
    h.runOk(to + " WITH FORMAT, MEDIANAME = N'Weekly'");
    EXPECT_EQ(h.runOk("RESTORE LABELONLY FROM DISK = " + literal(named))
                  .results.at(0)
                  .text(0, "MediaName"),
              "Weekly");
    // An unnamed media does not match a name.
    EXPECT_EQ(h.run("BACKUP DATABASE [Shop] TO DISK = " + literal(bak) + " WITH MEDIANAME = N'X'")
                  .numbers(),
              (std::vector<int>{4037, 3013}));
}

} // namespace
