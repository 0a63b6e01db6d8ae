#include "statement_log_reader.h"

#include <cctype>
#include <fstream>

namespace corvane::testing {
namespace {

class Parser
{
public:
    explicit Parser(const std::string& s) : m_s(s) {}

    std::optional<std::map<std::string, JsonScalar>> object()
    {
        std::map<std::string, JsonScalar> out;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (take('}'))
            return finish(out);
        for (;;) {
            skipSpace();
            auto key = string();
            skipSpace();
            if (!key || !take(':'))
                return std::nullopt;
            skipSpace();
            auto value = scalar();
            if (!value)
                return std::nullopt;
            out[*key] = *value;
            skipSpace();
            if (take(','))
                continue;
            if (take('}'))
                return finish(out);
            return std::nullopt;
        }
    }

private:
    std::optional<std::map<std::string, JsonScalar>> finish(std::map<std::string, JsonScalar> out)
    {
        skipSpace();
        if (m_pos != m_s.size())
            return std::nullopt;
        return out;
    }

    void skipSpace()
    {
        while (m_pos < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_pos])))
            ++m_pos;
    }

    bool take(char c)
    {
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool word(const char* w)
    {
        const std::string ws(w);
        if (m_s.compare(m_pos, ws.size(), ws) == 0) {
            m_pos += ws.size();
            return true;
        }
        return false;
    }

    static void appendUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::optional<unsigned> hex4()
    {
        if (m_pos + 4 > m_s.size())
            return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_s[m_pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }

    std::optional<std::string> string()
    {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (m_pos < m_s.size()) {
            const char c = m_s[m_pos++];
            if (c == '"')
                return out;
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt; // raw control characters are not valid JSON
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_s.size())
                return std::nullopt;
            const char e = m_s[m_pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                auto cp = hex4();
                if (!cp)
                    return std::nullopt;
                if (*cp >= 0xD800 && *cp <= 0xDBFF && word("\\u")) {
                    auto low = hex4();
                    if (!low)
                        return std::nullopt;
                    *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                appendUtf8(out, *cp);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<JsonScalar> scalar()
    {
        if (m_pos < m_s.size() && m_s[m_pos] == '"') {
            auto s = string();
            if (!s)
                return std::nullopt;
            return JsonScalar{JsonScalar::String, *s};
        }
        if (word("null"))
            return JsonScalar{JsonScalar::Null, {}};
        if (word("true"))
            return JsonScalar{JsonScalar::Bool, "true"};
        if (word("false"))
            return JsonScalar{JsonScalar::Bool, "false"};
        const size_t start = m_pos;
        while (m_pos < m_s.size() &&
               (std::isdigit(static_cast<unsigned char>(m_s[m_pos])) || m_s[m_pos] == '-' ||
                m_s[m_pos] == '+' || m_s[m_pos] == '.' || m_s[m_pos] == 'e' || m_s[m_pos] == 'E'))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt;
        return JsonScalar{JsonScalar::Number, m_s.substr(start, m_pos - start)};
    }

    const std::string& m_s;
    size_t m_pos = 0;
};

} // namespace

std::optional<std::map<std::string, JsonScalar>> parseFlatJsonObject(const std::string& line)
{
    return Parser(line).object();
}

std::vector<std::map<std::string, JsonScalar>> readJsonLines(const std::filesystem::path& file)
{
    std::vector<std::map<std::string, JsonScalar>> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        out.push_back(parseFlatJsonObject(line).value_or(std::map<std::string, JsonScalar>{}));
    }
    return out;
}

} // namespace corvane::testing
