#pragma once
// How tests put a name or a text into the T-SQL they send for setting up and checking.

#include <string>

namespace corvane::testing {

// [name] with every ] doubled.
inline std::string bracket(const std::string& name)
{
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']')
            out += ']';
    }
    return out + "]";
}

// N'text' with every ' doubled.
inline std::string literal(const std::string& text)
{
    std::string out = "N'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace corvane::testing
