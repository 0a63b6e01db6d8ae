#include "server/init_script.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

namespace sandbox {
namespace {

class PrintingSink : public ResultSink
{
public:
    void message(const Message& m) override
    {
        if (m.severity > 10)
            std::cerr << "init script: Msg " << m.number << ", Level " << int(m.severity) << ": "
                      << m.text << '\n';
    }
    void beginResult(const std::vector<Column>&) override {}
    void row(const std::vector<Value>&) override {}
    void done(uint16_t, uint64_t, uint16_t, bool) override {}
    void databaseChanged(const std::string&, const std::string&) override {}
    void flush() override {}
    bool cancelled() const override { return false; }
};

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

std::vector<std::string> splitBatches(const std::string& script)
{
    std::vector<std::string> batches;
    std::string current;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        std::string word = trimmed(line);
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (word == "GO") {
            if (!trimmed(current).empty())
                batches.push_back(current);
            current.clear();
        } else {
            current += line;
            current += '\n';
        }
    }
    if (!trimmed(current).empty())
        batches.push_back(current);
    return batches;
}

bool runInitScript(Engine& engine, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "corvane-sandbox: cannot read " << file << '\n';
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    SessionContext session;
    session.spid = 1;
    session.login = "sa";
    session.sysadmin = true;
    session.app = "corvane-sandbox init script";
    bool ok = true;
    for (const std::string& batch : splitBatches(text.str())) {
        PrintingSink sink;
        if (engine.executeBatch(session, batch, sink).kind != BatchOutcome::Ok)
            ok = false;
    }
    engine.sessionClosed(session.spid);
    return ok;
}

} // namespace sandbox
