#include "engine_harness.h"

#include "engine/util/text.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace maintenance_test {

namespace {
std::string valueText(const sandbox::Value& v)
{
    if (std::holds_alternative<std::monostate>(v))
        return "NULL";
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    const auto& dt = std::get<sandbox::DateTimeValue>(v);
    return "datetime(" + std::to_string(dt.days) + "," + std::to_string(dt.ticks) + ")";
}
} // namespace

int Recorded::ResultSet::columnIndex(const std::string& name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::string Recorded::ResultSet::text(size_t row, const std::string& column) const
{
    const int i = columnIndex(column);
    if (i < 0 || row >= rows.size())
        return "<missing " + column + ">";
    return valueText(rows[row][static_cast<size_t>(i)]);
}

int64_t Recorded::ResultSet::integer(size_t row, const std::string& column) const
{
    const int i = columnIndex(column);
    if (i < 0 || row >= rows.size())
        return INT64_MIN;
    const auto* v = std::get_if<int64_t>(&rows[row][static_cast<size_t>(i)]);
    return v ? *v : INT64_MIN;
}

std::vector<int> Recorded::numbers() const
{
    std::vector<int> out;
    for (const auto& m : messages)
        out.push_back(m.number);
    return out;
}

const sandbox::Message* Recorded::find(int number) const
{
    for (const auto& m : messages)
        if (m.number == number)
            return &m;
    return nullptr;
}

int Recorded::count(int number) const
{
    int n = 0;
    for (const auto& m : messages)
        n += m.number == number ? 1 : 0;
    return n;
}

std::string Recorded::describe() const
{
    std::ostringstream out;
    out << "outcome " << int(outcome.kind) << (dropped ? " (dropped)" : "") << "\n";
    for (const auto& m : messages)
        out << "  Msg " << m.number << ", Level " << int(m.severity) << ", State " << int(m.state)
            << ": " << m.text << "\n";
    return out.str();
}

void RecordingSink::message(const sandbox::Message& m)
{
    {
        std::lock_guard lock(m_mutex);
        m_out.messages.push_back(m);
        m_out.events.push_back(Recorded::Event::Message);
    }
    if (onMessage)
        onMessage(m, *this);
}

void RecordingSink::beginResult(const std::vector<sandbox::Column>& columns)
{
    std::lock_guard lock(m_mutex);
    m_out.results.push_back({columns, {}});
    m_out.events.push_back(Recorded::Event::Result);
}

void RecordingSink::row(const std::vector<sandbox::Value>& values)
{
    std::lock_guard lock(m_mutex);
    m_out.results.back().rows.push_back(values);
}

void RecordingSink::done(uint16_t status, uint64_t, uint16_t, bool)
{
    std::lock_guard lock(m_mutex);
    m_out.doneStatuses.push_back(status);
    m_out.events.push_back(Recorded::Event::Done);
}

void RecordingSink::flush()
{
    std::lock_guard lock(m_mutex);
    m_out.events.push_back(Recorded::Event::Flush);
}

EngineHarness::EngineHarness()
{
    std::random_device random;
    m_root = fs::temp_directory_path() /
             ("corvane-maint-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    m_dataDir = m_root / "instance";
    fs::create_directories(m_dataDir);
    sandbox::EngineOptions options;
    options.dataDir = m_dataDir;
    options.logins = harnessLogins();
    m_engine = sandbox::Engine::open(options, m_faults);
    m_sa.spid = 51;
    m_sa.login = "sa";
    m_sa.sysadmin = true;
    m_control.spid = 52;
    m_control.login = "sandbox_control";
    m_control.control = true;
    m_control.sysadmin = true;
}

EngineHarness::~EngineHarness()
{
    m_engine.reset();
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

sandbox::SessionContext& EngineHarness::newSession(const std::string& login, bool sysadmin)
{
    auto session = std::make_unique<sandbox::SessionContext>();
    session->spid = m_nextSpid++;
    session->login = login;
    session->sysadmin = sysadmin;
    m_sessions.push_back(std::move(session));
    return *m_sessions.back();
}

Recorded EngineHarness::run(sandbox::SessionContext& session, const std::string& sql,
                            const std::function<void(RecordingSink&)>& setUp)
{
    Recorded out;
    RecordingSink sink(out);
    if (setUp)
        setUp(sink);
    try {
        out.outcome = m_engine->executeBatch(session, sql, sink);
    } catch (const sandbox::DropConnection&) {
        out.dropped = true;
    }
    return out;
}

Recorded EngineHarness::runOk(const std::string& sql)
{
    return runOk(m_sa, sql);
}

Recorded EngineHarness::runOk(sandbox::SessionContext& session, const std::string& sql)
{
    Recorded out = run(session, sql);
    EXPECT_TRUE(out.ok()) << sql << "\n" << out.describe();
    return out;
}

void EngineHarness::reopen()
{
    m_engine.reset();
    sandbox::EngineOptions options;
    options.dataDir = m_dataDir;
    options.logins = harnessLogins();
    m_engine = sandbox::Engine::open(options, m_faults);
}

std::string literal(const std::string& text)
{
    return sandbox::text::unicodeLiteral(text);
}

std::string bracket(const std::string& name)
{
    return sandbox::text::bracketed(name);
}

} // namespace maintenance_test
