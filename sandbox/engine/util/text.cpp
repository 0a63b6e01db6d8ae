#include "engine/util/text.h"

#include <algorithm>

namespace sandbox::text {

std::u32string decodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string encodeUtf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

size_t codePointCount(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

size_t utf16Length(std::string_view s)
{
    size_t n = 0;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u & 0xC0) != 0x80)
            n += (u >= 0xF0) ? 2 : 1;
    }
    return n;
}

std::string firstUtf16Units(std::string_view s, size_t units)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto u = static_cast<unsigned char>(s[i]);
        if ((u & 0xC0) == 0x80)
            continue;
        const size_t width = u >= 0xF0 ? 2 : 1;
        if (n + width > units)
            return std::string(s.substr(0, i));
        n += width;
    }
    return std::string(s);
}

std::string firstCodePoints(std::string_view s, size_t count)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == count)
                return std::string(s.substr(0, i));
            ++n;
        }
    }
    return std::string(s);
}

std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trim(std::string_view s)
{
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

namespace {
struct FoldEntry
{
    char32_t from;
    char32_t to;
};
constexpr FoldEntry foldTable[] = {
#include "engine/util/collation_fold_table.inc"
};

// Reads the code point at s[i] and moves i past it (invalid bytes read as U+FFFD).
char32_t nextCodePoint(std::string_view s, size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    const size_t end = i + 1 + static_cast<size_t>(extra);
    if (extra == 0 || end > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = c & (0x3F >> extra);
    for (size_t k = i + 1; k < end; ++k) {
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i = end;
    return cp;
}

char32_t foldAscii(char32_t c)
{
    return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
}

// Chinese_PRC_CI_AS's fold of one code point: case, kana and width go, accents stay.
char32_t foldChar(char32_t c)
{
    if (c < 0x80)
        return foldAscii(c);
    const auto it = std::lower_bound(std::begin(foldTable), std::end(foldTable), c,
                                     [](const FoldEntry& e, char32_t v) { return e.from < v; });
    return it != std::end(foldTable) && it->from == c ? it->to : c;
}
} // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return compareIgnoreCase(a, b) == 0;
}

int compareIgnoreCase(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = foldChar(nextCodePoint(a, i));
        const char32_t cb = foldChar(nextCodePoint(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == a.size() && j == b.size())
        return 0;
    return i == a.size() ? -1 : 1;
}

std::string foldKey(std::string_view s)
{
    std::u32string folded;
    folded.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        folded.push_back(foldChar(nextCodePoint(s, i)));
    return encodeUtf8(folded);
}

namespace {
// Matches one set like [a-c] at pattern[p] (p at '['); returns the index after ']' or npos.
size_t matchSet(const std::u32string& pattern, size_t p, char32_t c, bool& matched)
{
    size_t i = p + 1;
    bool negate = false;
    if (i < pattern.size() && pattern[i] == U'^') {
        negate = true;
        ++i;
    }
    bool any = false;
    const size_t start = i;
    while (i < pattern.size() && (pattern[i] != U']' || i == start)) {
        char32_t lo = foldChar(pattern[i]);
        char32_t hi = lo;
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            hi = foldChar(pattern[i + 2]);
            i += 2;
        }
        if (foldChar(c) >= lo && foldChar(c) <= hi)
            any = true;
        ++i;
    }
    if (i >= pattern.size())
        return std::u32string::npos;
    matched = negate ? !any : any;
    return i + 1;
}

// One pattern element at p[pi] against character c: sets `next` to the element after it.
bool matchOne(const std::u32string& p, size_t pi, char32_t c, size_t& next)
{
    if (p[pi] == U'_') {
        next = pi + 1;
        return true;
    }
    if (p[pi] == U'[') {
        bool matched = false;
        const size_t end = matchSet(p, pi, c, matched);
        if (end != std::u32string::npos) {
            next = end;
            return matched;
        }
    }
    next = pi + 1;
    return foldChar(p[pi]) == foldChar(c);
}

// Iterative wildcard matching: on a mismatch, only the most recent % is retried one character
// further, which keeps the work at O(text x pattern) whatever the pattern.
bool likeAt(const std::u32string& t, const std::u32string& p)
{
    size_t ti = 0, pi = 0;
    size_t starP = std::u32string::npos, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == U'%') {
            starP = ++pi;
            starT = ti;
            continue;
        }
        size_t next = 0;
        if (pi < p.size() && matchOne(p, pi, t[ti], next)) {
            pi = next;
            ++ti;
            continue;
        }
        if (starP == std::u32string::npos)
            return false;
        pi = starP;
        ti = ++starT;
    }
    while (pi < p.size() && p[pi] == U'%')
        ++pi;
    return pi == p.size();
}
} // namespace

bool like(std::string_view text, std::string_view pattern)
{
    return likeAt(decodeUtf8(text), decodeUtf8(pattern));
}

namespace {
std::string delimited(std::string_view text, std::string_view open, char close)
{
    std::string out(open);
    for (char c : text) {
        out.push_back(c);
        if (c == close)
            out.push_back(close);
    }
    out.push_back(close);
    return out;
}
} // namespace

std::string bracketed(std::string_view name)
{
    return delimited(name, "[", ']');
}

std::string unicodeLiteral(std::string_view text)
{
    return delimited(text, "N'", '\'');
}

} // namespace sandbox::text
