#include "engine/exec/exact_arithmetic.h"

#include "engine/api/sql_error.h"
#include "engine/exec/messages.h"

#include <algorithm>
#include <limits>

namespace sandbox::exec {

using sql::Expr;

namespace {
// A numeric datum as unscaled digits at its own scale.
Int128 unscaledOf(const Datum& d, int& scale)
{
    scale = 0;
    if (d.type == SqlType::Decimal) {
        scale = d.scale;
        return decimalUnscaled(d.value);
    }
    if (isMoneyType(d.type))
        scale = 4;
    return std::get<int64_t>(d.value);
}

} // namespace

// The precision and scale an operand brings into decimal arithmetic; an integer constant brings
// its own digits (2147483649 / 2 is numeric(10,0) / numeric(1,0)).
decimal::Type decimalTypeOf(const Column& c, const Expr& e)
{
    if (c.type == SqlType::Decimal)
        return {c.precision > 0 ? c.precision : 18, std::max(0, c.scale)};
    if (e.kind == Expr::Kind::Literal && std::holds_alternative<int64_t>(e.literal))
        return {decimal::digitCount(std::get<int64_t>(e.literal)), 0};
    switch (c.type) {
    case SqlType::Bit:
        return {1, 0};
    case SqlType::TinyInt:
        return {3, 0};
    case SqlType::SmallInt:
        return {5, 0};
    case SqlType::Int:
        return {10, 0};
    case SqlType::BigInt:
        return {19, 0};
    case SqlType::Money:
        return {19, 4};
    case SqlType::SmallMoney:
        return {10, 4};
    default:
        return {38, 0};
    }
}

// decimal and money arithmetic, exact: each side at its own scale, the result rounded to the
// result's scale; money sides count as numeric(19,4).
Datum exactArithmetic(const std::string& op, const Datum& a0, const Datum& b0, const Column& result)
{
    if (op != "+" && op != "-" && op != "*" && op != "/" && op != "%")
        throw messages::incompatibleTypes(typeName(result), typeName(result), op);
    const auto operand = [&](const Datum& d) {
        if (isIntegerType(d.type) || d.type == SqlType::Decimal || isMoneyType(d.type))
            return d;
        return convertDatum(
            d, makeColumn(SqlType::Decimal, 0, 38, isMoneyType(result.type) ? 4 : result.scale),
            Conversion::Implicit);
    };
    const Datum a = operand(a0), b = operand(b0);
    int sa = 0, sb = 0;
    const Int128 x = unscaledOf(a, sa), y = unscaledOf(b, sb);
    if ((op == "/" || op == "%") && y == 0)
        throw messages::divideByZero();
    const bool money = isMoneyType(result.type);
    const decimal::Type target{money ? decimal::MaxPrecision : result.precision,
                               money ? 4 : result.scale};
    const auto v = decimal::apply(x, {decimal::MaxPrecision, sa}, y, {decimal::MaxPrecision, sb},
                                  op[0], target);
    const Int128 moneyLimit = result.type == SqlType::SmallMoney
                                  ? Int128{2147483647}
                                  : Int128{std::numeric_limits<int64_t>::max()};
    if (!v || (money && (*v > moneyLimit || *v < -moneyLimit - 1)))
        throw errors::arithmeticOverflow(typeName(result));
    Datum d;
    d.type = result.type;
    if (money) {
        d.value = static_cast<int64_t>(*v);
        d.scale = 4;
    } else {
        d.value = DecimalValue{*v};
        d.scale = result.scale;
    }
    return d;
}

// SUM and AVG of decimal and money, exact to 38 digits.
Datum exactSum(bool average, const std::vector<Datum>& values, const Column& result)
{
    const bool money = isMoneyType(result.type);
    const int scale = money ? 4 : result.scale;
    const decimal::Type wide{decimal::MaxPrecision, scale};
    Int128 sum = 0;
    for (const auto& v : values) {
        const Datum d =
            convertDatum(v, makeColumn(SqlType::Decimal, 0, 38, scale), Conversion::Implicit);
        const auto next = decimal::apply(sum, wide, decimalUnscaled(d.value), wide, '+', wide);
        if (!next)
            throw errors::arithmeticOverflow(typeName(result));
        sum = *next;
    }
    if (average) {
        const auto avg = decimal::apply(sum, wide, static_cast<Int128>(values.size()),
                                        {decimal::MaxPrecision, 0}, '/', wide);
        sum = avg.value_or(0);
    }
    Datum d;
    d.type = result.type;
    d.scale = scale;
    if (money)
        d.value = static_cast<int64_t>(sum);
    else
        d.value = DecimalValue{sum};
    return d;
}

// ROUND(x, n), FLOOR(x), CEILING(x) of decimal and money: the digits past n dropped, rounded half
// away from zero (ROUND) or towards -inf / +inf; the scale stays.
Datum exactRound(const std::string& f, const Datum& x, int64_t digits)
{
    int scale = 0;
    Int128 v = 0;
    if (x.type == SqlType::Decimal) {
        scale = x.scale;
        v = decimalUnscaled(x.value);
    } else {
        scale = 4;
        v = std::get<int64_t>(x.value);
    }
    const int keep =
        f == "ROUND" ? static_cast<int>(std::clamp<int64_t>(digits, scale - 38, 38)) : 0;
    if (keep < scale) {
        const Int128 unit = decimal::pow10(scale - keep);
        Int128 q = v / unit;
        const Int128 r = v % unit;
        if (f == "ROUND") {
            if (r * 2 >= unit)
                ++q;
            else if (r * 2 <= -unit)
                --q;
        } else if (f == "FLOOR" && r < 0) {
            --q;
        } else if (f == "CEILING" && r > 0) {
            ++q;
        }
        v = q * unit;
    }
    Datum d = x;
    if (x.type == SqlType::Decimal && f != "ROUND") {
        d.scale = 0;
        v /= decimal::pow10(scale);
    }
    if (x.type == SqlType::Decimal)
        d.value = DecimalValue{v};
    else
        d.value = static_cast<int64_t>(v);
    return d;
}
} // namespace sandbox::exec
