/*
 * Checks OpenQASM 2 gate-parameter expressions on their own, outside an import. Evaluate lexes a
 * text as OpenQASM 2, parses one leading parameter with a list of formal names in scope, binds the
 * given values to those names by position and evaluates the result as a real. Each test then
 * compares the value, the failure code, or the text of the token where reading would go on.
 * Lexing, parsing and evaluation can each end the chain, and the step that ends it first supplies
 * the code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math_constants.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/qasm2/formal_parameters.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix {
namespace {

// On failure Evaluate leaves the value at its default 0.0, which the failure tests check.
struct ExpressionResult {
  double value = 0.0;
  bool ok = false;
};

// The code is 0 on success and otherwise that of the step that failed; next is empty when the
// lexer failed or no token follows.
struct Evaluation {
  ExpressionResult result;
  int32_t code;
  std::string next;  // text of the token after the expression
};

// The text of the token after the one a failure names, as the importer reads on.
std::string TokenAfter(const std::vector<qasm_syntax::SyntaxToken>& tokens, const qasm_syntax::SourceSpan& span) {
  // Finds the token whose span starts at the failure's line and column and returns the text of the
  // one after it; a failure at the last token, or at no token, yields "".
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].span.line == span.line && tokens[i].span.column == span.column) return tokens[i + 1].text;
  }
  return "";
}

// A gate parameter as the importer reads it: lexed as OpenQASM 2, parsed up to
// the first token no operator takes with the names in scope, and evaluated
// with the names bound.
Evaluation Evaluate(const std::string& text, const std::vector<std::string>& names = {},
                    const std::vector<double>& values = {}) {
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  const qasm_syntax::LexedProgram lexed = qasm_syntax::LexProgramText(text, options);
  // A lexer failure ends the evaluation before parsing, so next stays empty.
  if (lexed.diagnostic) return Evaluation{{}, lexed.diagnostic->code, ""};
  const std::vector<qasm_syntax::SyntaxToken>& tokens = lexed.stream.tokens;
  // The names are handed to the parser so it can take them as identifiers inside the expression.
  const qasm_syntax::LeadingExpression parsed = qasm_syntax::ParseQasm2Parameter(tokens, names);
  // For example "x + (1" with x unbound fails at x, so next is "+".
  if (parsed.diagnostic) return Evaluation{{}, parsed.diagnostic->code, TokenAfter(tokens, parsed.diagnostic->span)};
  // token_count is how many tokens the expression used; when it used them all, next is "".
  const std::string next = parsed.token_count < tokens.size() ? tokens[parsed.token_count].text : "";
  std::vector<qasm_syntax::Name> formals;
  for (const std::string& name : names) formals.push_back({name, {}});
  qasm_execution::ExecutionContext context = qasm2_import::Qasm2ValueContext();
  // The scope binds values to formals by position and must outlive EvaluateReal; a name with no
  // value left, as "b" with one value for two names, stays unbound and fails with 18.
  const qasm2_import::FormalParameterScope scope(context, formals, values);
  const qasm_execution::Checked<double> value = qasm_execution::EvaluateReal(context, *parsed.expression);
  if (!value) return Evaluation{{}, value.failure().code, next};
  return Evaluation{{*value, true}, 0, next};
}

TEST(QASM2Expressions, ValuesMatchTheirDirectComputation) {
  struct Case {
    std::string text;
    double expected;
  };
  // "%" follows std::remainder, which rounds the quotient to nearest: 5 % 3 is 5 - 2*3 = -1, not
  // 2. Blanks inside a number ("2 . 5"), leading zeros, a trailing point and pi in any case are
  // accepted.
  const std::vector<Case> cases = {
      {"pi/2", kPi / 2},
      {"sin(pi/2)", 1.0},
      {"-pi", -kPi},
      {"2*-3", -6.0},
      {"-2*3", -6.0},
      {"- -2", 2.0},
      {"+4", 4.0},
      {"1-2-3", -4.0},
      {"8/4/2", 1.0},
      {"(1+2)*3", 9.0},
      {"1+2*3", 7.0},
      {"7 % 4", std::remainder(7.0, 4.0)},
      {"5 % 3", -1.0},
      {"0.5", 0.5},
      {"5.", 5.0},
      {"1.0e5", 1.0e5},
      {"2.e3", 2000.0},
      {"1.5E-3", 1.5e-3},
      {"2 . 5", 2.5},
      {"0010", 10.0},
      {"-7*pi/8", -7 * kPi / 8},
      {"cos(0.3)", std::cos(0.3)},
      {"tan(0.3)", std::tan(0.3)},
      {"exp(1.5)", std::exp(1.5)},
      {"ln(2)", std::log(2.0)},
      {"sqrt(2)", std::sqrt(2.0)},
      {"cbrt(-27)", -3.0},
      {"asin(0.5)+arcsin(0.5)", 2 * std::asin(0.5)},
      {"acos(0.5)+arccos(0.5)", 2 * std::acos(0.5)},
      {"atan(2)+arctan(2)", 2 * std::atan(2.0)},
      {"sin(cos(pi))", std::sin(std::cos(kPi))},
      {"PI+Pi", 2 * kPi},
  };
  for (const Case& c : cases) {
    const Evaluation evaluation = Evaluate(c.text);
    ASSERT_TRUE(evaluation.result.ok) << c.text << " code " << evaluation.code;
    EXPECT_DOUBLE_EQ(evaluation.result.value, c.expected) << c.text;
    // An empty next means the parse used every token of the text.
    EXPECT_EQ(evaluation.next, "") << c.text << ": the whole text is one expression";
  }
}

// Division by zero, roots and logs out of their domain and a zero modulus give the library's
// infinities or NaN with ok set, not a failure code.
TEST(QASM2Expressions, DomainErrorsGiveTheLibraryResultNotAFailure) {
  EXPECT_EQ(Evaluate("1/0").result.value, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Evaluate("sqrt(-1)").result.value));
  EXPECT_EQ(Evaluate("ln(0)").result.value, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Evaluate("5 % 0").result.value));
  EXPECT_TRUE(Evaluate("asin(2)").result.ok);
}

// "^" is no operator here, so "2^3" reads only "2" and leaves "^" to the caller; a comma ends a
// parameter the same way.
TEST(QASM2Expressions, TheExpressionEndsBeforeATokenNoOperatorTakes) {
  const Evaluation caret = Evaluate("2^3");
  EXPECT_TRUE(caret.result.ok);
  EXPECT_EQ(caret.result.value, 2.0);
  EXPECT_EQ(caret.next, "^");
  const Evaluation comma = Evaluate("pi, 2");
  EXPECT_EQ(comma.result.value, kPi);
  EXPECT_EQ(comma.next, ",");
}

// With a name listed twice the later binding is read, and "a1e5" is one identifier, not a number.
TEST(QASM2Expressions, FormalParametersAreBoundByPositionAndTheLastNameWins) {
  EXPECT_EQ(Evaluate("theta/2", {"theta"}, {1.0}).result.value, 0.5);
  EXPECT_EQ(Evaluate("2*theta - phi", {"theta", "phi"}, {1.0, 0.25}).result.value, 1.75);
  EXPECT_EQ(Evaluate("a", {"a", "a"}, {1.0, 2.0}).result.value, 2.0);
  EXPECT_EQ(Evaluate("a1e5", {"a1e5"}, {3.0}).result.value, 3.0);
  const Evaluation unbound = Evaluate("b", {"a", "b"}, {1.0});
  EXPECT_FALSE(unbound.result.ok);
  EXPECT_EQ(unbound.code, 18);
}

// A number needs digits before its point and a point before its exponent (".5" and "1e5" give 18),
// e and tau are no constants, a function without "(" gives 4, an unclosed "(" gives 7 and an
// overflowing literal 21.
TEST(QASM2Expressions, FailuresLeaveTheCodeOfTheInnermostStep) {
  struct Case {
    std::string text;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {".5", 18},      {"1e5", 18},        {"2**3", 18},     {"pow(2,3)", 18},  {"e", 18},
      {"E", 18},       {"tau", 18},        {"theta", 18},    {"true", 18},      {"", 18},
      {"sin 1", 4},    {"(1+2", 7},        {"sin(1", 7},     {"cos(2,", 7},     {"1.0e999", 21},
      {"(x)", 18},     {"2*(1+sin)", 4},   {"3+", 18},       {"(", 18},
  };
  for (const Case& c : cases) {
    const Evaluation evaluation = Evaluate(c.text);
    EXPECT_FALSE(evaluation.result.ok) << c.text;
    EXPECT_EQ(evaluation.result.value, 0.0) << c.text;
    EXPECT_EQ(evaluation.code, c.code) << c.text;
  }
}

// nested wraps "1" in the given number of parenthesis pairs; 1000 pairs parse and 1001 are refused
// with 18.
TEST(QASM2Expressions, NestingIsBoundedAtAThousandLevels) {
  auto nested = [](int levels) { return std::string(levels, '(') + "1" + std::string(levels, ')'); };
  EXPECT_TRUE(Evaluate(nested(1000)).result.ok);
  const Evaluation parentheses = Evaluate(nested(1001));
  EXPECT_FALSE(parentheses.result.ok);
  EXPECT_EQ(parentheses.code, 18);

  // A thousand unary minuses are an even count and give 1; 5000 are refused with 18.
  EXPECT_EQ(Evaluate(std::string(1000, '-') + "1").result.value, 1.0);
  const Evaluation signs = Evaluate(std::string(5000, '-') + "1");
  EXPECT_FALSE(signs.result.ok);
  EXPECT_EQ(signs.code, 18);

  // Each "sin(" opens a level, so 1001 of them are refused like 1001 parentheses.
  std::string functions;
  for (int i = 0; i < 1001; ++i) functions += "sin(";
  functions += "0" + std::string(1001, ')');
  EXPECT_EQ(Evaluate(functions).code, 18);

  // The deepest nests the parser takes evaluate, with their leaf below the deepest level.
  std::string deepest_functions;
  for (int i = 0; i < 1000; ++i) deepest_functions += "sin(";
  deepest_functions += "0" + std::string(1000, ')');
  EXPECT_EQ(Evaluate(deepest_functions).result.value, 0.0);
  // A chain of 1000 terms joined by "+" is no nesting: it sums to 1000.
  std::string chain = "1";
  for (int i = 0; i < 999; ++i) chain += "+1";
  EXPECT_EQ(Evaluate(chain).result.value, 1000.0);
  // Every level of parentheses holds a sum and a product the level does not count.
  std::string tiers;
  // Each tier "1+1*(" adds one level and one unit: 999 tiers around a final 1 give 1 + 999 = 1000.
  for (int i = 0; i < 999; ++i) tiers += "1+1*(";
  tiers += "1" + std::string(999, ')');
  EXPECT_EQ(Evaluate(tiers).result.value, 1000.0);
}

}  // namespace
}  // namespace zentrix

namespace zentrix {
namespace {

// Reading from left to right, a name the call does not bind is met before a
// fault further on, and the report stands at it: the word after it is read next.
TEST(QASM2Expressions, TheFirstFaultFromTheLeftIsTheOneReported) {
  // Names a and b are in scope but only a gets a value, so b is unbound: "b, 1.0e999" reports b
  // with 18 and "," next, not the overflow after it.
  struct Case {
    std::string text;
    int32_t code;
    std::string next;
  };
  const std::vector<Case> cases = {
      {"x + (1", 18, "+"},  {"1 + (2 * y", 18, ""}, {"(1 + 2", 7, ""},
      {"a * (a", 7, ""},    {"a + sin 2", 4, ""},   {"b, 1.0e999", 18, ","},
  };
  for (const Case& c : cases) {
    const Evaluation evaluation = Evaluate(c.text, {"a", "b"}, {1.0});
    EXPECT_FALSE(evaluation.result.ok) << c.text;
    EXPECT_EQ(evaluation.code, c.code) << c.text;
    EXPECT_EQ(evaluation.next, c.next) << c.text;
  }
}

}  // namespace
}  // namespace zentrix
