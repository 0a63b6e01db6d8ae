#include "server/script_runner.h"

#include <fstream>
#include <sstream>

namespace sandbox::tools {

namespace {

std::string trimmed(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(begin, end - begin + 1);
}

bool isGoLine(const std::string& line)
{
    const std::string word = trimmed(line);
    return word.size() == 2 && (word[0] == 'G' || word[0] == 'g') &&
           (word[1] == 'O' || word[1] == 'o');
}

// Keeps the errors of a batch (severity > 10) for the report; everything else is dropped.
class CollectingSink : public ResultSink
{
public:
    void message(const Message& m) override
    {
        if (m.severity > 10)
            m_errors.push_back(m);
    }
    void beginResult(const std::vector<Column>&) override {}
    void row(const std::vector<Value>&) override {}
    void done(uint16_t, uint64_t, uint16_t, bool) override {}
    void databaseChanged(const std::string&, const std::string&) override {}
    void flush() override {}
    bool cancelled() const override { return false; }

    const std::vector<Message>& errors() const { return m_errors; }

private:
    std::vector<Message> m_errors;
};

} // namespace

std::vector<ScriptBatch> splitScript(const std::string& script)
{
    std::vector<ScriptBatch> batches;
    std::istringstream in(script);
    std::string line;
    ScriptBatch current;
    int lineNumber = 0;
    const auto finish = [&](int nextLine) {
        if (!trimmed(current.text).empty())
            batches.push_back(current);
        current = ScriptBatch{{}, nextLine};
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (isGoLine(line)) {
            finish(lineNumber + 1);
            continue;
        }
        current.text += line;
        current.text += '\n';
    }
    finish(lineNumber + 1);
    return batches;
}

bool runScript(Engine& engine, SessionContext& session, const std::string& script,
               std::string& error)
{
    // A UTF-8 byte order mark is not part of the first statement.
    std::string text = script;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    for (const auto& batch : splitScript(text)) {
        CollectingSink sink;
        const BatchOutcome outcome = engine.executeBatch(session, batch.text, sink);
        if (outcome.kind == BatchOutcome::Ok && sink.errors().empty())
            continue;
        std::ostringstream out;
        for (const auto& m : sink.errors())
            out << "line " << (batch.firstLine + m.line - 1) << ": Msg " << m.number << ", Level "
                << int(m.severity) << ", State " << int(m.state) << ": " << m.text << '\n';
        if (sink.errors().empty())
            out << "line " << batch.firstLine << ": the batch did not complete\n";
        error = out.str();
        return false;
    }
    return true;
}

} // namespace sandbox::tools

namespace sandbox {

bool runScriptFile(Engine& engine, SessionContext& session, const std::filesystem::path& file,
                   std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return tools::runScript(engine, session, content.str(), error);
}

} // namespace sandbox
