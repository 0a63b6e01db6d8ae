#pragma once
// Exact decimal/numeric arithmetic to 38 digits, with SQL Server's result precision and scale
// for + - * / % ("Precision, scale, and length").

#include "engine/api/engine_api.h"

#include <optional>
#include <string>

namespace sandbox::exec::decimal {

inline constexpr int MaxPrecision = 38;

struct Type
{
    int precision = 18;
    int scale = 0;
};

Int128 pow10(int n);

// The result type of `a op b` for op one of + - * / %.
Type resultType(const Type& a, const Type& b, char op);

// `a op b` with a at scale a.scale, b at b.scale, rounded (half away from zero) to result.scale.
// nullopt when the result needs more than result.precision digits (8115); throws nothing.
// Division by zero is the caller's to check.
std::optional<Int128> apply(Int128 a, const Type& aType, Int128 b, const Type& bType, char op,
                            const Type& result);

// value at scale `from` to scale `to`, rounded half away from zero; nullopt on overflow of 38
// digits.
std::optional<Int128> rescale(Int128 value, int from, int to);

// True when |value| < 10^precision.
bool fits(Int128 value, int precision);

// "-123.4500" for (-1234500, 4).
std::string format(Int128 unscaled, int scale);

// The digits of an unscaled value (without sign).
int digitCount(Int128 value);

} // namespace sandbox::exec::decimal
