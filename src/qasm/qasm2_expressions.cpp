// Parameter expressions of QASM 2, evaluated while their tokens are read. Each
// level works on the current `token`; a failure travels up as an exception to
// the nearest EvaluateExpression, with the reason left in error_code.
#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

namespace {

// Counts nested parentheses, function arguments and signs while one is open.
class DepthGuard {
 public:
  DepthGuard(int& depth, int32_t& error_code, int limit) : depth_(depth) {
    if (++depth_ > limit) {
      --depth_;
      error_code = qasm_code::kUndefinedOrInvalidParameter;
      throw std::runtime_error("Expression nested too deeply");
    }
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

using MathFunction = double (*)(double);

struct FunctionWord {
  int32_t kind;
  MathFunction apply;
};

constexpr FunctionWord kFunctions[] = {
    {TokenSin, [](double x) { return std::sin(x); }},   {TokenCos, [](double x) { return std::cos(x); }},
    {TokenTan, [](double x) { return std::tan(x); }},   {TokenLn, [](double x) { return std::log(x); }},
    {TokenExp, [](double x) { return std::exp(x); }},   {TokenSqrt, [](double x) { return std::sqrt(x); }},
    {TokenCbrt, [](double x) { return std::cbrt(x); }}, {TokenAsin, [](double x) { return std::asin(x); }},
    {TokenAcos, [](double x) { return std::acos(x); }}, {TokenAtan, [](double x) { return std::atan(x); }},
};

MathFunction FindFunction(int32_t kind) {
  for (const FunctionWord& function : kFunctions) {
    if (function.kind == kind) return function.apply;
  }
  return nullptr;
}

}  // namespace

ExpressionResult qasm2::EvaluateExpression(QASMToken first, const std::vector<std::string>& names,
                                           const std::vector<double>& values) {
  token = std::move(first);
  try {
    double value = EvaluateTerm(names, values);
    while (token.kind == TokenPlus || token.kind == TokenMinus) {
      const bool add = token.kind == TokenPlus;
      NextToken();
      const double term = EvaluateTerm(names, values);
      value = add ? value + term : value - term;
    }
    cursor_.PushBack();
    return ExpressionResult{value, true};
  } catch (const std::bad_alloc&) {
    error_code = qasm_code::kInsufficientMemory;
  } catch (const std::runtime_error&) {
    // The evaluator's own refusals. Every failing step leaves its own code; keep a
    // failure from reading as "No error.".
    if (error_code == 0) error_code = qasm_code::kArithmeticExpressionError;
  }
  return ExpressionResult{0.0, false};
}

double qasm2::EvaluateTerm(const std::vector<std::string>& names, const std::vector<double>& values) {
  double value = EvaluatePower(names, values);
  while (token.kind == TokenStar || token.kind == TokenSlash || token.kind == TokenPercent) {
    const int32_t op = token.kind;
    NextToken();
    const double factor = EvaluatePower(names, values);
    if (op == TokenStar) {
      value *= factor;
    } else if (op == TokenSlash) {
      value /= factor;
    } else {
      value = std::remainder(value, factor);
    }
  }
  return value;
}

double qasm2::EvaluatePower(const std::vector<std::string>& names, const std::vector<double>& values) {
  return EvaluatePrimary(names, values);
}

double qasm2::EvaluatePrimary(const std::vector<std::string>& names, const std::vector<double>& values) {
  const int32_t kind = token.kind;
  if (kind == TokenPlus || kind == TokenMinus) {
    DepthGuard guard(expression_depth_, error_code, kMaxExpressionDepth);
    NextToken();
    const double value = EvaluatePrimary(names, values);
    return kind == TokenMinus ? -value : value;
  }
  if (kind == TokenNumber) {
    const std::string text = ReadNumberText(token);
    double value = 0.0;
    try {
      size_t used = 0;
      value = std::stod(text, &used);
    } catch (const std::logic_error&) {  // std::stod's refusals: invalid_argument, out_of_range
      error_code = qasm_code::kNumberFormatError;
      throw std::runtime_error("Error in converting double.\n");
    }
    NextToken();
    return value;
  }
  if (kind == TokenLeftParen) {
    DepthGuard guard(expression_depth_, error_code, kMaxExpressionDepth);
    NextToken();
    const ExpressionResult inner = EvaluateExpression(token, names, values);
    if (!inner.ok) throw std::runtime_error("Error in arithmetic expression.\n");
    NextToken();
    if (token.kind != TokenRightParen) {
      error_code = qasm_code::kRightParenthesisExpected;
      throw std::runtime_error("Missing )");
    }
    NextToken();
    return inner.value;
  }
  if (kind == TokenIdentifier) {
    // A formal parameter; the last one of that name wins.
    for (size_t i = names.size(); i-- > 0;) {
      if (names[i] != token.text) continue;
      if (i >= values.size()) break;
      NextToken();
      return values[i];
    }
    error_code = qasm_code::kUndefinedOrInvalidParameter;
    throw std::runtime_error("Invalid parameter");
  }
  if (kind == TokenPi) {
    NextToken();
    return std::numbers::pi;
  }
  if (const MathFunction function = FindFunction(kind)) {
    DepthGuard guard(expression_depth_, error_code, kMaxExpressionDepth);
    NextToken();
    if (token.kind != TokenLeftParen) {
      error_code = qasm_code::kLeftParenthesisExpected;
      throw std::runtime_error("Missing (");
    }
    NextToken();
    const ExpressionResult argument = EvaluateExpression(token, names, values);
    if (!argument.ok) throw std::runtime_error("Error in arithmetic expression.\n");
    const double value = function(argument.value);
    NextToken();
    if (token.kind != TokenRightParen) {
      error_code = qasm_code::kRightParenthesisExpected;
      throw std::runtime_error("Missing )");
    }
    NextToken();
    return value;
  }
  error_code = qasm_code::kUndefinedOrInvalidParameter;
  throw std::runtime_error("Unexpected token");
}

}  // namespace zentrix
