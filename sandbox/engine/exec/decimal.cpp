#include "engine/exec/decimal.h"

#include <algorithm>
#include <array>

namespace sandbox::exec::decimal {

namespace {
__extension__ typedef unsigned __int128 UInt128;

// An unsigned 256-bit magnitude: products of two 38-digit values and dividends scaled up for
// division outgrow 128 bits on the way, never at the end.
struct U256
{
    std::array<uint64_t, 4> limb{}; // least significant first

    static U256 of(UInt128 v)
    {
        U256 u;
        u.limb[0] = static_cast<uint64_t>(v);
        u.limb[1] = static_cast<uint64_t>(v >> 64);
        return u;
    }
    bool isZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    bool fits128() const { return limb[2] == 0 && limb[3] == 0; }
    UInt128 low128() const { return (UInt128{limb[1]} << 64) | limb[0]; }

    // False when the product needs more than 256 bits.
    bool mulSmall(uint64_t m)
    {
        UInt128 carry = 0;
        for (auto& l : limb) {
            const UInt128 p = UInt128{l} * m + carry;
            l = static_cast<uint64_t>(p);
            carry = p >> 64;
        }
        return carry == 0;
    }
    // Returns the remainder.
    uint64_t divSmall(uint64_t d)
    {
        UInt128 rest = 0;
        for (int i = 3; i >= 0; --i) {
            const UInt128 cur = (rest << 64) | limb[static_cast<size_t>(i)];
            limb[static_cast<size_t>(i)] = static_cast<uint64_t>(cur / d);
            rest = cur % d;
        }
        return static_cast<uint64_t>(rest);
    }
    int compare(const U256& o) const
    {
        for (int i = 3; i >= 0; --i) {
            const auto a = limb[static_cast<size_t>(i)], b = o.limb[static_cast<size_t>(i)];
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    }
    void add(const U256& o)
    {
        uint64_t carry = 0;
        for (size_t i = 0; i < 4; ++i) {
            const UInt128 s = UInt128{limb[i]} + o.limb[i] + carry;
            limb[i] = static_cast<uint64_t>(s);
            carry = static_cast<uint64_t>(s >> 64);
        }
    }
    void sub(const U256& o) // *this >= o
    {
        uint64_t borrow = 0;
        for (size_t i = 0; i < 4; ++i) {
            const uint64_t b = o.limb[i] + borrow;
            const bool under = limb[i] < b || (borrow && b == 0);
            limb[i] -= b;
            borrow = under ? 1 : 0;
        }
    }
    void shiftLeft1()
    {
        for (size_t i = 3; i > 0; --i)
            limb[i] = (limb[i] << 1) | (limb[i - 1] >> 63);
        limb[0] <<= 1;
    }
    bool bit(int n) const { return (limb[static_cast<size_t>(n / 64)] >> (n % 64)) & 1; }
};

U256 multiply(UInt128 a, UInt128 b)
{
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    U256 out;
    const auto addAt = [&](size_t at, UInt128 v) {
        U256 part;
        part.limb[at] = static_cast<uint64_t>(v);
        if (at + 1 < 4)
            part.limb[at + 1] = static_cast<uint64_t>(v >> 64);
        out.add(part);
    };
    addAt(0, UInt128{a0} * b0);
    addAt(1, UInt128{a0} * b1);
    addAt(1, UInt128{a1} * b0);
    addAt(2, UInt128{a1} * b1);
    return out;
}

// Binary long division; divisor is not zero.
U256 divide(const U256& n, const U256& d, U256& remainder)
{
    U256 q, r;
    for (int i = 255; i >= 0; --i) {
        r.shiftLeft1();
        if (n.bit(i))
            r.limb[0] |= 1;
        if (r.compare(d) >= 0) {
            r.sub(d);
            q.limb[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);
        }
    }
    remainder = r;
    return q;
}

bool scaleUp(U256& v, int digits)
{
    for (int i = 0; i < digits; ++i)
        if (!v.mulSmall(10))
            return false;
    return true;
}

// v / 10^digits, rounded half away from zero (v is a magnitude).
void scaleDown(U256& v, int digits)
{
    if (digits <= 0)
        return;
    for (int i = 0; i < digits - 1; ++i)
        v.divSmall(10);
    if (v.divSmall(10) >= 5)
        v.add(U256::of(1));
}

UInt128 magnitude(Int128 v)
{
    return v < 0 ? UInt128(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

std::optional<Int128> signedResult(const U256& m, bool negative, int precision)
{
    if (!m.fits128())
        return std::nullopt;
    const UInt128 u = m.low128();
    if (u >= static_cast<UInt128>(pow10(std::min(precision, MaxPrecision))))
        return std::nullopt;
    const auto v = static_cast<Int128>(u);
    return negative ? -v : v;
}

// Result precision above 38: SQL Server keeps the integral digits and gives up scale. For + - %
// `integral` is max(p1 - s1, p2 - s2); for * / it is precision - scale.
Type reduce(int precision, int scale, int integral, bool additive)
{
    if (precision <= MaxPrecision)
        return {std::max(precision, 1), scale};
    if (additive)
        scale = std::clamp(MaxPrecision - integral, 0, scale);
    else if (integral < 32)
        scale = std::min(scale, MaxPrecision - integral);
    else
        scale = std::min(scale, 6);
    return {MaxPrecision, scale};
}
} // namespace

Int128 pow10(int n)
{
    Int128 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

Type resultType(const Type& a, const Type& b, char op)
{
    const int p1 = a.precision, s1 = a.scale, p2 = b.precision, s2 = b.scale;
    switch (op) {
    case '+':
    case '-': {
        const int integral = std::max(p1 - s1, p2 - s2);
        return reduce(std::max(s1, s2) + integral + 1, std::max(s1, s2), integral, true);
    }
    case '*':
        return reduce(p1 + p2 + 1, s1 + s2, p1 + p2 + 1 - s1 - s2, false);
    case '/': {
        const int scale = std::max(6, s1 + p2 + 1);
        return reduce(p1 - s1 + s2 + scale, scale, p1 - s1 + s2, false);
    }
    default: { // %
        const int integral = std::min(p1 - s1, p2 - s2);
        return reduce(integral + std::max(s1, s2), std::max(s1, s2), integral, true);
    }
    }
}

std::optional<Int128> rescale(Int128 value, int from, int to)
{
    U256 m = U256::of(magnitude(value));
    if (to >= from) {
        if (!scaleUp(m, to - from))
            return std::nullopt;
    } else {
        scaleDown(m, from - to);
    }
    return signedResult(m, value < 0, MaxPrecision);
}

bool fits(Int128 value, int precision)
{
    return magnitude(value) < static_cast<UInt128>(pow10(std::min(precision, MaxPrecision)));
}

std::optional<Int128> apply(Int128 a, const Type& aType, Int128 b, const Type& bType, char op,
                            const Type& result)
{
    const bool aNeg = a < 0, bNeg = b < 0;
    U256 x = U256::of(magnitude(a)), y = U256::of(magnitude(b));
    switch (op) {
    case '+':
    case '-': {
        const int common = std::max(aType.scale, bType.scale);
        scaleUp(x, common - aType.scale);
        scaleUp(y, common - bType.scale);
        const bool yNeg = op == '-' ? !bNeg : bNeg;
        bool negative = aNeg;
        if (aNeg == yNeg) {
            x.add(y);
        } else if (x.compare(y) >= 0) {
            x.sub(y);
        } else {
            y.sub(x);
            x = y;
            negative = yNeg;
        }
        scaleDown(x, common - result.scale);
        if (result.scale > common)
            scaleUp(x, result.scale - common);
        return signedResult(x, negative && !x.isZero(), result.precision);
    }
    case '*': {
        U256 p = multiply(magnitude(a), magnitude(b));
        const int scale = aType.scale + bType.scale;
        if (result.scale >= scale)
            scaleUp(p, result.scale - scale);
        else
            scaleDown(p, scale - result.scale);
        return signedResult(p, (aNeg != bNeg) && !p.isZero(), result.precision);
    }
    case '/': {
        // a/b at result.scale = a * 10^(result.scale - sa + sb) / b, one more digit to round.
        const int shift = result.scale - aType.scale + bType.scale + 1;
        if (!(shift >= 0 ? scaleUp(x, shift) : scaleUp(y, -shift)))
            return std::nullopt;
        U256 rest;
        U256 q = divide(x, y, rest);
        scaleDown(q, 1);
        return signedResult(q, (aNeg != bNeg) && !q.isZero(), result.precision);
    }
    default: { // %: the remainder takes the dividend's sign
        const int common = std::max(aType.scale, bType.scale);
        scaleUp(x, common - aType.scale);
        scaleUp(y, common - bType.scale);
        U256 rest;
        divide(x, y, rest);
        if (result.scale < common)
            scaleDown(rest, common - result.scale);
        return signedResult(rest, aNeg && !rest.isZero(), result.precision);
    }
    }
}

std::string format(Int128 unscaled, int scale)
{
    UInt128 m = magnitude(unscaled);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    if (scale > 0) {
        while (static_cast<int>(digits.size()) <= scale)
            digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - scale, '.');
    }
    return (unscaled < 0 ? "-" : "") + digits;
}

int digitCount(Int128 value)
{
    UInt128 m = magnitude(value);
    int n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

} // namespace sandbox::exec::decimal
