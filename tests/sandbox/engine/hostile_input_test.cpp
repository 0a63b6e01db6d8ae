// Whatever a client sends, the engine answers with errors, never a crash or a hang.
#include "engine_bed.h"

#include <random>

namespace sandbox::testing {
namespace {

class HostileInput : public EngineFixture
{
};

TEST_F(HostileInput, MutatedBatchesGetAnswers)
{
    const std::vector<std::string> seeds = {
        "CREATE TABLE [t'1] (id int IDENTITY PRIMARY KEY, s nvarchar(10) DEFAULT N'x'); INSERT "
        "[t'1] (s) VALUES (N'a')",
        "SELECT s.name, t.name FROM sys.tables t JOIN sys.schemas s ON s.schema_id = t.schema_id "
        "ORDER BY 1 DESC",
        "SELECT TOP (2) CASE WHEN 1 = 1 THEN N'y' END, CAST('2024-01-01' AS datetime), 0x0A, "
        "-1.5e3 FROM sys.databases",
        "BACKUP DATABASE [x] TO DISK = N'/nonexistent/x.bak' WITH STATS = 10, INIT",
        "RESTORE DATABASE x FROM DISK = N'y' WITH MOVE N'a' TO N'b', REPLACE",
        "UPDATE [t'1] SET s = s + N'!' WHERE id IN (1, 2) OR s LIKE N'[a-c]%'; DELETE [t'1] WHERE "
        "id BETWEEN 5 AND 6",
        "SET NOCOUNT ON; USE [master]; PRINT N'done'; WAITFOR DELAY '00:00:00.001'",
    };
    const std::string alphabet = "[]'\"();,.-*/=<>%_@N0x \n\tselect";
    std::mt19937 random(20261224);
    SessionContext clerk = userSession();
    for (int i = 0; i < 400; ++i) {
        std::string batch = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !batch.empty(); ++e) {
            const size_t pos = random() % batch.size();
            switch (random() % 3) {
            case 0:
                batch.erase(pos, 1 + random() % 3);
                break;
            case 1:
                batch.insert(pos, 1, alphabet[random() % alphabet.size()]);
                break;
            default:
                batch[pos] = alphabet[random() % alphabet.size()];
                break;
            }
        }
        SCOPED_TRACE(batch);
        RecordingSink sink;
        ASSERT_NO_THROW(engine().executeBatch(i % 2 ? sa() : clerk, batch, sink));
        EXPECT_FALSE(sink.recorded().dones.empty());
    }
}

TEST_F(HostileInput, PathologicalShapes)
{
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(run("SELECT " + deep).errors(), std::vector<int32_t>{191});
    std::string nots = "SELECT 1 WHERE ";
    for (int i = 0; i < 5000; ++i)
        nots += "NOT ";
    EXPECT_EQ(run(nots + "1 = 1").errors(), std::vector<int32_t>{191});
    // A pattern that would take exponential time with naive backtracking.
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "%a";
    const Recorded r = runOk("SELECT CASE WHEN N'" + std::string(3000, 'a') + "' LIKE N'" +
                             pattern + "b' THEN 1 ELSE 0 END");
    EXPECT_EQ(intOf(r.scalar()), 0);
    EXPECT_EQ(run("WAITFOR DELAY '99999999999999999999:00'").errors().size(), 1u);
    EXPECT_EQ(run("SELECT " + std::string(100000, '-')).errors().empty(), false);
    EXPECT_EQ(run(std::string("SELECT '\0'", 10)).errors().size(), 0u);
}

} // namespace
} // namespace sandbox::testing
