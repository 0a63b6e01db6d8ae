#pragma once
// decimal and money arithmetic, exact to 38 digits, for the evaluator and the aggregates.

#include "engine/exec/decimal.h"
#include "engine/exec/values.h"
#include "engine/sql/ast.h"

#include <string>
#include <vector>

namespace sandbox::exec {

// The precision and scale an operand brings into decimal arithmetic.
decimal::Type decimalTypeOf(const Column& c, const sql::Expr& e);
// `a op b` (+ - * / %) of type result (decimal, money or smallmoney); 8134 on division by zero,
// 8115 when the result does not fit.
Datum exactArithmetic(const std::string& op, const Datum& a, const Datum& b, const Column& result);
// SUM / AVG of decimal and money values.
Datum exactSum(bool average, const std::vector<Datum>& values, const Column& result);
// ROUND(x, digits), FLOOR(x), CEILING(x) of a decimal or money value.
Datum exactRound(const std::string& f, const Datum& x, int64_t digits);

} // namespace sandbox::exec
