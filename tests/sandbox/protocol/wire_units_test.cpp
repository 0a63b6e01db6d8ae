// The encoders and parsers below the socket layer, byte by byte.
#include "protocol/login7.h"
#include "protocol/message_reader.h"
#include "protocol/prelogin.h"
#include "protocol/ssrp.h"
#include "protocol/tds_version.h"
#include "protocol/tokens.h"
#include "protocol/ucs2.h"
#include "raw_tds_client.h"
#include "server/login_table.h"
#include "server/script_runner.h"
#include "server/server_options.h"
#include "server/statement_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sandbox;
using corvane::testing::login7Payload;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s)
{
    return {s.begin(), s.end()};
}

// head followed by tail, sized once: GCC 12 at -O3 misreads an insert after a short initializer
// list as writing out of bounds.
std::vector<uint8_t> joined(std::initializer_list<uint8_t> head, const std::vector<uint8_t>& tail)
{
    std::vector<uint8_t> out(head.size() + tail.size());
    std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), out.begin()));
    return out;
}

} // namespace

TEST(Ucs2, RoundTripsAllPlanesAndReplacesBrokenInput)
{
    const std::string text =
        "h\xC3\xA9llo \xE8\xB4\xA6\xE5\xA5\x97 \xF0\x9F\x98\x80"; // héllo 账套 😀
    const std::u16string units = tds::utf8ToUtf16(text);
    EXPECT_EQ(units.size(), 11u); // the emoji is a surrogate pair
    EXPECT_EQ(units[9], 0xD83D);
    EXPECT_EQ(units[10], 0xDE00);
    EXPECT_EQ(tds::utf16ToUtf8(units), text);

    const std::string replacement = "\xEF\xBF\xBD";
    struct Case
    {
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"a\xFF"
         "b",
         "a" + replacement + "b"},        // invalid lead byte
        {"\xC0\x80", replacement},        // overlong NUL
        {"x\xE8\xB4", "x" + replacement}, // truncated at the end
        {"\xED\xA0\x80", replacement},    // encoded surrogate
        {"\xE8\xB4"
         "z",
         replacement + "z"}, // truncated, resyncs
    };
    for (const Case& c : cases)
        EXPECT_EQ(tds::utf16ToUtf8(tds::utf8ToUtf16(c.utf8)), c.expected) << c.utf8;

    EXPECT_EQ(tds::utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
              "a" + replacement + "b");
    EXPECT_EQ(tds::utf16ToUtf8(std::u16string{char16_t(0xDC00)}), replacement);
}

TEST(Prelogin, AnswerIsNotSupportedEncryptionWithTheFixedLayout)
{
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x1A, 0x00, 0x06, 0x01, 0x00, 0x20, 0x00,
                                           0x01, 0x02, 0x00, 0x21, 0x00, 0x01, 0x03, 0x00, 0x22,
                                           0x00, 0x00, 0x04, 0x00, 0x22, 0x00, 0x01, 0xFF, 0x0F,
                                           0x00, 0x07, 0xD0, 0x00, 0x00, 0x02, 0x00, 0x00};
    EXPECT_EQ(tds::preloginResponse(), expected);
}

TEST(Prelogin, ParsesClientTableAndRejectsMalformedOnes)
{
    EXPECT_EQ(tds::parsePrelogin(corvane::testing::preloginPayload(0x01)).encryption, 0x01);

    const std::vector<std::vector<uint8_t>> bad = {
        {},                                   // empty
        {0x00, 0x00, 0x06, 0x00, 0x01},       // no terminator
        {0xFF},                               // no options at all
        {0x01, 0x00, 0x06, 0x00, 0x01, 0xFF}, // VERSION not first
        {0x00, 0x00, 0x06, 0x00, 0x20, 0xFF}, // data past the end
        {0x00, 0xFF, 0xFF, 0x00, 0x01, 0xFF}, // offset past the end
        {0x00, 0x00},                         // truncated entry
    };
    for (const auto& payload : bad)
        EXPECT_THROW(tds::parsePrelogin(payload), tds::ProtocolError) << payload.size();
}

TEST(Login7, DecodesFieldsAndUnscramblesThePassword)
{
    const auto payload = login7Payload("bob", "P@ss;w}rd", "ZT001", "corvane-test");
    const tds::Login7Request r = tds::parseLogin7(payload);
    EXPECT_EQ(r.tdsVersion, 0x74000004u);
    EXPECT_EQ(r.packetSize, 4096u);
    EXPECT_EQ(r.userName, "bob");
    EXPECT_EQ(r.password, "P@ss;w}rd");
    EXPECT_EQ(r.database, "ZT001");
    EXPECT_EQ(r.appName, "corvane-test");
    EXPECT_EQ(r.hostName, "rawhost");
    EXPECT_EQ(r.language, "us_english");
    EXPECT_TRUE(r.odbcOrOleDb) << "fODBC, as ODBC drivers send it";
    // DB-Library leaves fODBC off; OLE DB says so in TypeFlags instead.
    auto dbLibrary = login7Payload("bob", "x", "", "app", 0x74000004, 4096, 0x01, "Deutsch");
    EXPECT_FALSE(tds::parseLogin7(dbLibrary).odbcOrOleDb);
    dbLibrary[26] = 0x10;
    EXPECT_TRUE(tds::parseLogin7(dbLibrary).odbcOrOleDb);
}

TEST(Login7, RejectsEveryFieldThatPointsOutsideTheMessage)
{
    const auto valid = login7Payload("bob", "secret", "master");
    // Each LOGIN7 offset/length pair, pushed past the end one at a time.
    for (size_t entry : {36u, 40u, 44u, 48u, 52u, 60u, 64u, 68u, 82u, 86u}) {
        auto hostile = valid;
        hostile[entry] = 0xF0;
        hostile[entry + 1] = 0xFF;
        hostile[entry + 2] = 0x10;
        EXPECT_THROW(tds::parseLogin7(hostile), tds::ProtocolError) << "entry " << entry;
        auto longer = valid;
        longer[entry + 2] = 0xFF;
        longer[entry + 3] = 0x7F;
        EXPECT_THROW(tds::parseLogin7(longer), tds::ProtocolError) << "length " << entry;
    }
    auto lyingLength = valid;
    lyingLength[0] = 0xFF;
    lyingLength[1] = 0xFF;
    EXPECT_THROW(tds::parseLogin7(lyingLength), tds::ProtocolError);
    EXPECT_THROW(tds::parseLogin7(std::vector<uint8_t>(valid.begin(), valid.begin() + 60)),
                 tds::ProtocolError);
    auto extension = valid; // fExtension pointing at a feature block beyond the end
    extension[27] |= 0x10;
    extension[56] = 94;
    extension[58] = 4;
    extension[94] = extension[95] = extension[96] = extension[97] = 0x7F;
    EXPECT_THROW(tds::parseLogin7(extension), tds::ProtocolError);
}

TEST(Login7, NegotiatesSupportedVersions)
{
    EXPECT_EQ(tds::negotiatedTdsVersion(0x74000004), 0x74000004u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x730B0003), 0x730B0003u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x72090002), 0x72090002u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x75000000), 0x74000004u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x730A0003), 0x730A0003u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x71000001), 0x71000001u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x71000000), 0x07010000u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x70000000), 0x07010000u);
    EXPECT_EQ(tds::negotiatedTdsVersion(0x730C0000), 0x730B0003u);
}

TEST(Tokens, DoneMessageAndLoginAckLayouts)
{
    tds::WireWriter done;
    tds::writeDone(done, tds::TokenDone, DoneCount | DoneMore, 0xC1, 2, tds::Tds74);
    EXPECT_EQ(done.data(),
              (std::vector<uint8_t>{0xFD, 0x11, 0x00, 0xC1, 0x00, 2, 0, 0, 0, 0, 0, 0, 0}));

    Message info;
    info.number = 5701;
    info.state = 2;
    info.severity = 10;
    info.text = "ab";
    info.line = 0;
    tds::WireWriter w;
    tds::writeMessage(w, info, "S", tds::Tds74);
    // INFO, length, number 5701, state 2, class 0 (10 goes out as 0), text, server, proc, line.
    EXPECT_EQ(w.data(), (std::vector<uint8_t>{0xAB, 0x14, 0x00, 0x45, 0x16, 0, 0, 2, 0, 2, 0, 'a',
                                              0,    'b',  0,    1,    'S',  0, 0, 0, 0, 0, 0}));
    Message error = info;
    error.severity = 14;
    tds::WireWriter e;
    tds::writeMessage(e, error, "S", tds::Tds74);
    EXPECT_EQ(e.data()[0], 0xAA);
    EXPECT_EQ(e.data()[8], 14);

    tds::WireWriter ack;
    tds::writeLoginAck(ack, 0x74000004);
    ASSERT_EQ(ack.size(), 3u + 50u);
    EXPECT_EQ(ack.data()[1], 50);
    EXPECT_EQ(ack.data()[3], 1); // interface T-SQL
    EXPECT_EQ((std::vector<uint8_t>(ack.data().begin() + 4, ack.data().begin() + 8)),
              (std::vector<uint8_t>{0x74, 0x00, 0x00, 0x04}));
    EXPECT_EQ(ack.data()[8], 20); // "Microsoft SQL Server"
}

TEST(Tokens, BeforeTds72CountsLineNumbersAndUserTypesAreShorter)
{
    tds::WireWriter done;
    tds::writeDone(done, tds::TokenDoneProc, DoneCount, 0xC1, 7, tds::Tds71Rev1);
    EXPECT_EQ(done.data(), (std::vector<uint8_t>{0xFE, 0x10, 0x00, 0xC1, 0x00, 7, 0, 0, 0}));

    Message info;
    info.number = 5701;
    info.severity = 10;
    info.text = "ab";
    info.line = 3;
    tds::WireWriter w;
    tds::writeMessage(w, info, "S", tds::Tds71);
    EXPECT_EQ(w.data(), (std::vector<uint8_t>{0xAB, 0x12, 0x00, 0x45, 0x16, 0,   0, 1, 0, 2, 0,
                                              'a',  0,    'b',  0,    1,    'S', 0, 0, 3, 0}));

    // nvarchar(max) and varbinary(max) do not exist yet: ntext and image, with their table name
    // in COLMETADATA and a text pointer in each row.
    Column text{.name = "", .type = SqlType::NVarChar, .maxLength = -1};
    tds::WireWriter meta;
    tds::writeColMetadata(meta, {text}, tds::Tds71Rev1);
    EXPECT_EQ(meta.data(),
              (std::vector<uint8_t>{0x81, 1,    0,    0,    0,    1,    0,    0x63, 0xFE, 0xFF,
                                    0xFF, 0x7F, 0x04, 0x08, 0xD0, 0x00, 0x00, 0,    0,    0}));
    tds::WireWriter row;
    tds::writeRow(row, {text, text}, {std::string("z"), Value{}}, tds::Tds71Rev1);
    std::vector<uint8_t> expected = {0xD1, 16};
    for (char c : std::string("corvane-sandbox!"))
        expected.push_back(static_cast<uint8_t>(c));
    for (uint8_t b : std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'z', 0, 0})
        expected.push_back(b);
    EXPECT_EQ(row.data(), expected);
    Column binary{.name = "", .type = SqlType::VarBinary, .maxLength = -1};
    tds::WireWriter image;
    tds::writeColMetadata(image, {binary}, tds::Tds71);
    EXPECT_EQ(image.data(), (std::vector<uint8_t>{0x81, 1, 0, 0, 0, 1, 0, 0x22, 0xFF, 0xFF, 0xFF,
                                                  0x7F, 0, 0, 0}));
}

namespace {

// Expects column's COLMETADATA type info (after UserType and Flags) and value's ROW bytes (after
// the token). One call per column rather than a table of cases: GCC 12 at -O3 takes the clean-up
// of a partly built array of them for a read of uninitialised strings.
void expectOnTheWire(const Column& column, const Value& value, const std::vector<uint8_t>& typeInfo,
                     const std::vector<uint8_t>& rowBytes)
{
    tds::WireWriter meta;
    tds::writeColMetadata(meta, {column}, tds::Tds74);
    std::vector<uint8_t> expectedMeta = joined({0x81, 1, 0, 0, 0, 0, 0, 1, 0}, typeInfo);
    expectedMeta.push_back(0); // empty column name
    EXPECT_EQ(meta.data(), expectedMeta) << int(column.type);

    tds::WireWriter row;
    tds::writeRow(row, {column}, {value}, tds::Tds74);
    EXPECT_EQ(row.data(), joined({0xD1}, rowBytes)) << int(column.type);
}

} // namespace

TEST(Tokens, ColumnTypesOnTheWire)
{
    expectOnTheWire({.type = SqlType::TinyInt}, int64_t(255), {0x26, 1}, {1, 0xFF});
    expectOnTheWire({.type = SqlType::SmallInt}, int64_t(-2), {0x26, 2}, {2, 0xFE, 0xFF});
    expectOnTheWire({.type = SqlType::Int}, Value{}, {0x26, 4}, {0});
    expectOnTheWire({.type = SqlType::BigInt}, int64_t(1), {0x26, 8}, {8, 1, 0, 0, 0, 0, 0, 0, 0});
    expectOnTheWire({.type = SqlType::Bit}, int64_t(7), {0x68, 1}, {1, 1});
    expectOnTheWire({.type = SqlType::Real}, 1.5, {0x6D, 4}, {4, 0x00, 0x00, 0xC0, 0x3F});
    expectOnTheWire({.type = SqlType::Float}, Value{}, {0x6D, 8}, {0});
    expectOnTheWire({.type = SqlType::Decimal, .precision = 18, .scale = 2}, int64_t(-12345),
                    {0x6A, 9, 18, 2}, {9, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0});
    expectOnTheWire({.type = SqlType::NVarChar, .maxLength = 20}, std::string("A\xE8\xB4\xA6"),
                    {0xE7, 40, 0, 0x04, 0x08, 0xD0, 0x00, 0x00}, {4, 0, 'A', 0, 0x26, 0x8D});
    expectOnTheWire({.type = SqlType::NVarChar, .maxLength = 2}, std::string("abcd"),
                    {0xE7, 4, 0, 0x04, 0x08, 0xD0, 0x00, 0x00}, {4, 0, 'a', 0, 'b', 0});
    expectOnTheWire({.type = SqlType::NVarChar, .maxLength = 20}, Value{},
                    {0xE7, 40, 0, 0x04, 0x08, 0xD0, 0x00, 0x00}, {0xFF, 0xFF});
    expectOnTheWire({.type = SqlType::NVarChar, .maxLength = -1}, std::string("hi"),
                    {0xE7, 0xFF, 0xFF, 0x04, 0x08, 0xD0, 0x00, 0x00},
                    {4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'h', 0, 'i', 0, 0, 0, 0, 0});
    expectOnTheWire({.type = SqlType::NVarChar, .maxLength = -1}, Value{},
                    {0xE7, 0xFF, 0xFF, 0x04, 0x08, 0xD0, 0x00, 0x00},
                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    expectOnTheWire({.type = SqlType::DateTime}, DateTimeValue{45000, 1080000}, {0x6F, 8},
                    {8, 0xC8, 0xAF, 0, 0, 0xC0, 0x7A, 0x10, 0});
    expectOnTheWire({.type = SqlType::UniqueIdentifier}, std::string(16, '\x11'), {0x24, 16},
                    {16, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                     0x11, 0x11, 0x11, 0x11});
    expectOnTheWire({.type = SqlType::VarBinary, .maxLength = 10}, std::string("\x00\xFF", 2),
                    {0xA5, 10, 0}, {2, 0, 0x00, 0xFF});
    expectOnTheWire({.type = SqlType::VarBinary, .maxLength = -1}, Value{}, {0xA5, 0xFF, 0xFF},
                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TEST(StatementLog, EscapesJsonAndKeepsUtf8)
{
    EXPECT_EQ(jsonEscape("a\"b\\c\nd\te\x01\x1f\x7f \xE8\xB4\xA6"),
              "a\\\"b\\\\c\\nd\\te\\u0001\\u001f\\u007f \xE8\xB4\xA6");
    StatementRecord r;
    r.spid = 52;
    r.text = "SELECT 'x'";
    r.outcome = "error";
    r.error = 208;
    r.milliseconds = 1.5;
    const std::string line = formatStatementRecord(r);
    EXPECT_NE(line.find("\"spid\":52"), std::string::npos);
    EXPECT_NE(line.find("\"error\":208"), std::string::npos);
    EXPECT_NE(line.find("\"ms\":1.500"), std::string::npos);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(Ssrp, AnswersEnumerationAndKnownInstancesOnly)
{
    const std::vector<ssrp::Instance> instances = {
        ssrp::instanceFromServerName("SANDBOX", 1500),
        ssrp::instanceFromServerName("BRANCHHOST\\ACCOUNTS", 1500)};
    EXPECT_EQ(instances[0].name, "MSSQLSERVER");
    EXPECT_EQ(instances[1].host, "BRANCHHOST");
    EXPECT_EQ(instances[1].name, "ACCOUNTS");

    const std::string all =
        "ServerName;SANDBOX;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;tcp;1500;;"
        "ServerName;BRANCHHOST;InstanceName;ACCOUNTS;IsClustered;No;Version;15.0.2000.5;tcp;1500;;";
    for (uint8_t request : {0x02, 0x03}) {
        const auto reply = ssrp::answer({request}, instances);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[0], 0x05);
        EXPECT_EQ(size_t((*reply)[1] | ((*reply)[2] << 8)), all.size());
        EXPECT_EQ(std::string(reply->begin() + 3, reply->end()), all);
    }
    auto request = bytesOf(std::string("\x04"
                                       "accounts",
                                       9));
    request.push_back(0);
    const auto one = ssrp::answer(request, instances);
    ASSERT_TRUE(one);
    EXPECT_EQ(std::string(one->begin() + 3, one->end()),
              "ServerName;BRANCHHOST;InstanceName;ACCOUNTS;IsClustered;No;Version;15.0.2000.5;tcp;"
              "1500;;");

    auto unknown = bytesOf("\x04OTHER");
    unknown.push_back(0);
    EXPECT_FALSE(ssrp::answer(unknown, instances));
    EXPECT_FALSE(ssrp::answer(bytesOf("\x04"
                                      "ACCOUNTS"),
                              instances)); // no terminator
    EXPECT_FALSE(ssrp::answer({}, instances));
    EXPECT_FALSE(ssrp::answer({0x0F, 0x01}, instances));
}

TEST(Logins, NamesIgnoreCasePasswordsDoNot)
{
    const auto file = std::filesystem::temp_directory_path() /
                      ("corvane-logins-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file);
        out << "# "
               "comment\n\nsa\tFileSa\tsysadmin\nclerk\tc1\tuser\r\nsandbox_control\tk\tcontrol\n";
    }
    LoginTable table;
    table.add({"sa", "CmdSa", true, false});
    table.loadFile(file);
    EXPECT_FALSE(table.authenticate("sa", "CmdSa")); // the file replaced it
    ASSERT_TRUE(table.authenticate("SA", "FileSa"));
    EXPECT_TRUE(table.authenticate("SA", "FileSa")->sysadmin);
    ASSERT_TRUE(table.authenticate("Clerk", "c1"));
    EXPECT_FALSE(table.authenticate("Clerk", "c1")->sysadmin);
    EXPECT_FALSE(table.authenticate("clerk", "C1"));
    EXPECT_TRUE(table.authenticate("sandbox_control", "k")->control);
    EXPECT_FALSE(table.authenticate("nobody", ""));

    {
        std::ofstream out(file);
        out << "broken line without tabs\n";
    }
    EXPECT_THROW(LoginTable().loadFile(file), std::runtime_error);
    std::filesystem::remove(file);
}

TEST(CommandLine, ParsesOptionsAndRejectsMistakes)
{
    const char* argv[] = {"corvane-sandbox",
                          "--data",
                          "/tmp/x",
                          "--port",
                          "0",
                          "--ssrp-port",
                          "0",
                          "--ssrp-extra",
                          "A\\B",
                          "--ssrp-extra",
                          "C",
                          "--server-name",
                          "HOST\\INST",
                          "--control-password",
                          "k",
                          "--simulated-delays",
                          "off"};
    const auto parsed = parseCommandLine(int(std::size(argv)), argv);
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->port, 0);
    EXPECT_EQ(parsed.options->ssrpPort, 0);
    EXPECT_EQ(parsed.options->ssrpExtra, (std::vector<std::string>{"A\\B", "C"}));
    EXPECT_EQ(parsed.options->serverName, "HOST\\INST");
    EXPECT_EQ(parsed.options->controlPassword, "k");
    EXPECT_FALSE(parsed.options->simulatedDelays);

    const std::vector<std::vector<const char*>> bad = {
        {"corvane-sandbox"},
        {"corvane-sandbox", "--data", "d", "--port", "70000"},
        {"corvane-sandbox", "--data", "d", "--port", "12x"},
        {"corvane-sandbox", "--data", "d", "--bogus", "1"},
        {"corvane-sandbox", "--data"},
        {"corvane-sandbox", "--data", "d", "--tls", "on"},
        {"corvane-sandbox", "--data", "d", "--force-encryption", "yes"},
        {"corvane-sandbox", "--data", "d", "--tls-cert", "c.pem"},
        {"corvane-sandbox", "--data", "d", "--tls-key", "k.pem"},
        {"corvane-sandbox", "--data", "d", "--tls", "off", "--force-encryption", "on"},
        {"corvane-sandbox", "--data", "d", "--tls", "off", "--tls-cert", "c", "--tls-key", "k"},
        {"corvane-sandbox", "--data", "d", "--simulated-delays", "yes"},
    };
    for (const auto& args : bad) {
        const auto r = parseCommandLine(int(args.size()), args.data());
        EXPECT_FALSE(r.options);
        EXPECT_FALSE(r.error.empty());
    }
    const char* help[] = {"corvane-sandbox", "--help"};
    const auto h = parseCommandLine(2, help);
    EXPECT_FALSE(h.options);
    EXPECT_TRUE(h.error.empty());
}

TEST(CommandLine, TlsOptions)
{
    const char* defaults[] = {"corvane-sandbox", "--data", "d"};
    const auto d = parseCommandLine(int(std::size(defaults)), defaults);
    ASSERT_TRUE(d.options);
    EXPECT_EQ(d.options->tls, ServerOptions::Tls::SelfSigned);
    EXPECT_FALSE(d.options->forceEncryption);
    EXPECT_TRUE(d.options->tlsCertificate.empty());

    const char* own[] = {
        "corvane-sandbox", "--data", "d",           "--tls-cert",         "c.pem", "--tls-key",
        "k.pem",           "--tls",  "self-signed", "--force-encryption", "on"};
    const auto o = parseCommandLine(int(std::size(own)), own);
    ASSERT_TRUE(o.options) << o.error;
    EXPECT_EQ(o.options->tlsCertificate, "c.pem");
    EXPECT_EQ(o.options->tlsKey, "k.pem");
    EXPECT_TRUE(o.options->forceEncryption);

    const char* off[] = {"corvane-sandbox", "--data", "d", "--tls", "off"};
    const auto f = parseCommandLine(int(std::size(off)), off);
    ASSERT_TRUE(f.options) << f.error;
    EXPECT_EQ(f.options->tls, ServerOptions::Tls::Off);
}

// MS-TDS 2.2.6.5 as the server applies it: client OFF, ON, NOT_SUP (ENCRYPT_REQ taken as ON,
// the client-certificate bit ignored) against a server without a certificate, with one, and
// forcing encryption.
TEST(Prelogin, EncryptionIsAgreedAsSqlServerAgreesIt)
{
    using tds::EncryptionMode;
    struct Case
    {
        uint8_t client;
        bool certificate, force;
        uint8_t answer;
        EncryptionMode mode;
    } cases[] = {
        {0x00, true, false, 0x00, EncryptionMode::LoginOnly},
        {0x01, true, false, 0x01, EncryptionMode::Full},
        {0x02, true, false, 0x02, EncryptionMode::None},
        {0x03, true, false, 0x01, EncryptionMode::Full},
        {0x80, true, false, 0x00, EncryptionMode::LoginOnly},
        {0x81, true, false, 0x01, EncryptionMode::Full},
        {0x00, true, true, 0x03, EncryptionMode::Full},
        {0x01, true, true, 0x01, EncryptionMode::Full},
        {0x02, true, true, 0x03, EncryptionMode::Refuse},
        {0x00, false, false, 0x02, EncryptionMode::None},
        {0x01, false, false, 0x02, EncryptionMode::None},
        {0x02, false, false, 0x02, EncryptionMode::None},
    };
    for (const Case& c : cases) {
        const tds::EncryptionPlan plan = tds::planEncryption(c.client, c.certificate, c.force);
        EXPECT_EQ(plan.answer, c.answer) << int(c.client) << c.certificate << c.force;
        EXPECT_EQ(plan.mode, c.mode) << int(c.client) << c.certificate << c.force;
    }
    // The answer carries the agreed byte where the fixed layout has it.
    EXPECT_EQ(tds::preloginResponse(0x03).at(32), 0x03);
}

TEST(InitScript, SplitsOnGoLines)
{
    std::vector<std::string> texts;
    for (const auto& batch :
         tools::splitScript("CREATE DATABASE a\nGO\n  go  \nUSE a\r\nGo\nSELECT 'GO'\n"))
        texts.push_back(batch.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"CREATE DATABASE a\n", "USE a\r\n", "SELECT 'GO'\n"}));
}
