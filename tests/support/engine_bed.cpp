#include "engine_bed.h"

#include "engine/util/text.h"

#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sandbox::testing {

namespace {
std::string valueText(const Value& v)
{
    if (std::holds_alternative<std::monostate>(v))
        return "NULL";
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* d = std::get_if<DecimalValue>(&v))
        return std::to_string(static_cast<int64_t>(d->unscaled)); // unscaled, as int64 ones
    if (const auto* t = std::get_if<DateTime2Value>(&v))
        return "datetime2(" + std::to_string(t->days) + "," + std::to_string(t->time) + ")";
    const auto& dt = std::get<DateTimeValue>(v);
    return "datetime(" + std::to_string(dt.days) + "," + std::to_string(dt.ticks) + ")";
}
} // namespace

int ResultSet::columnIndex(const std::string& name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::string ResultSet::text(size_t row, const std::string& column) const
{
    const int i = columnIndex(column);
    if (i < 0 || row >= rows.size())
        return "<missing " + column + ">";
    return valueText(rows[row][static_cast<size_t>(i)]);
}

int64_t ResultSet::integer(size_t row, const std::string& column) const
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

std::vector<int32_t> Recorded::errors() const
{
    std::vector<int32_t> out;
    for (const auto& m : messages)
        if (m.severity > 10)
            out.push_back(m.number);
    return out;
}

const Message* Recorded::find(int number) const
{
    for (const auto& m : messages)
        if (m.number == number)
            return &m;
    return nullptr;
}

const Message* Recorded::firstError() const
{
    for (const auto& m : messages)
        if (m.severity > 10)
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

const ResultSet& Recorded::result(size_t i) const
{
    if (i >= results.size()) {
        ADD_FAILURE() << "no result set " << i;
        static ResultSet empty;
        return empty;
    }
    return results[i];
}

Value Recorded::scalar(size_t resultIndex) const
{
    const auto& r = result(resultIndex);
    if (r.rows.size() != 1 || r.rows[0].size() != 1) {
        ADD_FAILURE() << "not a scalar result";
        return {};
    }
    return r.rows[0][0];
}

void RecordingSink::message(const Message& m)
{
    {
        std::lock_guard lock(m_mutex);
        m_out.messages.push_back(m);
        m_out.events.push_back(Recorded::Event::Message);
    }
    if (onMessage)
        onMessage(m, *this);
}

void RecordingSink::beginResult(const std::vector<Column>& columns)
{
    std::lock_guard lock(m_mutex);
    m_out.results.push_back({columns, {}});
    m_out.events.push_back(Recorded::Event::Result);
}

void RecordingSink::row(const std::vector<Value>& values)
{
    std::lock_guard lock(m_mutex);
    m_out.results.back().rows.push_back(values);
}

void RecordingSink::done(uint16_t status, uint64_t rowCount, uint16_t curCmd, bool)
{
    std::lock_guard lock(m_mutex);
    m_out.dones.push_back({status, rowCount, curCmd});
    m_out.events.push_back(Recorded::Event::Done);
}

void RecordingSink::databaseChanged(const std::string& oldDatabase, const std::string& newDatabase)
{
    std::lock_guard lock(m_mutex);
    m_out.databaseChanges.emplace_back(oldDatabase, newDatabase);
}

void RecordingSink::flush()
{
    std::lock_guard lock(m_mutex);
    m_out.events.push_back(Recorded::Event::Flush);
}

EngineBed::EngineBed()
{
    std::random_device random;
    m_root =
        fs::temp_directory_path() / ("corvane-engine-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(random()) + "-" + std::to_string(random()));
    m_dataDir = m_root / "data";
    fs::create_directories(m_dataDir);
    m_sa = adminSession(51);
    m_control = controlSession(52);
    open();
}

EngineBed::~EngineBed()
{
    m_engine.reset();
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

SessionContext EngineBed::adminSession(int spid)
{
    SessionContext s;
    s.spid = spid;
    s.login = "sa";
    s.sysadmin = true;
    return s;
}

SessionContext EngineBed::userSession(int spid)
{
    SessionContext s;
    s.spid = spid;
    s.login = "clerk";
    s.sysadmin = false;
    return s;
}

SessionContext EngineBed::controlSession(int spid)
{
    SessionContext s = adminSession(spid);
    s.login = "sandbox_control";
    s.control = true;
    return s;
}

SessionContext& EngineBed::newSession(const std::string& login, bool sysadmin)
{
    auto session = std::make_unique<SessionContext>();
    session->spid = m_nextSpid++;
    session->login = login;
    session->sysadmin = sysadmin;
    m_sessions.push_back(std::move(session));
    return *m_sessions.back();
}

Recorded EngineBed::run(SessionContext& session, const std::string& sql,
                        const std::function<void(RecordingSink&)>& setUp)
{
    Recorded out;
    RecordingSink sink(out);
    if (setUp)
        setUp(sink);
    try {
        out.outcome = m_engine->executeBatch(session, sql, sink);
    } catch (const DropConnection&) {
        out.dropped = true;
    }
    return out;
}

Recorded EngineBed::runOk(SessionContext& session, const std::string& sql)
{
    Recorded out = run(session, sql);
    EXPECT_TRUE(out.ok()) << sql << "\n" << out.describe();
    return out;
}

void EngineBed::open()
{
    EngineOptions options;
    options.dataDir = m_dataDir;
    options.serverName = "SANDBOX";
    options.logins = logins();
    m_engine = Engine::open(options, m_faults);
}

void EngineBed::close()
{
    m_engine.reset();
}

void EngineBed::reopen()
{
    close();
    open();
}

std::string textOf(const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    ADD_FAILURE() << "value is not text";
    return {};
}

int64_t intOf(const Value& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<DecimalValue>(&v))
        return static_cast<int64_t>(d->unscaled); // a decimal's unscaled digits
    ADD_FAILURE() << "value is not an integer";
    return 0;
}

bool isNull(const Value& v)
{
    return std::holds_alternative<std::monostate>(v);
}

std::string literal(const std::string& text)
{
    return text::unicodeLiteral(text);
}

std::string bracket(const std::string& name)
{
    return text::bracketed(name);
}

} // namespace sandbox::testing
