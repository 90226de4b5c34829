// Expressions: the precedence ladder of the language, postfix chains, casts,
// literals and calls, each written out by hand from the language's table.
#include <gtest/gtest.h>

#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

std::string Expression(const std::string& text) {
  const ParsedExpression parsed = ParseExpressionText(text);
  if (parsed.diagnostic) return "E" + std::to_string(parsed.diagnostic->code);
  return DumpExpression(*parsed.expression);
}

TEST(SyntaxExpressions, FollowThePrecedenceTable) {
  struct Case {
    const char* source;
    const char* tree;
  };
  const Case cases[] = {
      // "**" binds tighter than unary minus and is right-associative.
      {"-2 ** 2", "(- (** 2 2))"},
      {"2 ** 3 ** 2", "(** 2 (** 3 2))"},
      {"2 ** -1", "(** 2 (- 1))"},
      {"-a * b", "(* (- a) b)"},
      {"!a && b", "(&& (! a) b)"},
      {"~a & b", "(& (~ a) b)"},
      {"- -a", "(- (- a))"},
      // Left associativity within a level.
      {"a - b - c", "(- (- a b) c)"},
      {"a / b * c % d", "(% (* (/ a b) c) d)"},
      // One pair of each neighbouring level, tighter first.
      {"a + b * c", "(+ a (* b c))"},
      {"a << b + c", "(<< a (+ b c))"},
      {"a < b << c", "(< a (<< b c))"},
      {"a == b < c", "(== a (< b c))"},
      {"a & b == c", "(& a (== b c))"},
      {"a ^ b & c", "(^ a (& b c))"},
      {"a | b ^ c", "(| a (^ b c))"},
      {"a && b | c", "(&& a (| b c))"},
      {"a || b && c", "(|| a (&& b c))"},
      {"a >= b != c <= d", "(!= (>= a b) (<= c d))"},
      {"(a + b) * c", "(* (+ a b) c)"},
      // Postfix chains, open slices and sets.
      {"a[i][j]", "(index (index a i) j)"},
      {"a[1, 2]", "(index a 1 2)"},
      {"q[1:]", "(index q (range 1 _ _))"},
      {"q[:2]", "(index q (range _ _ 2))"},
      {"q[:]", "(index q (range _ _ _))"},
      {"q[0:2:8]", "(index q (range 0 2 8))"},
      {"q[{0, 3}]", "(index q {0 3})"},
      {"f(a, b + 1)[0]", "(index (call f a (+ b 1)) 0)"},
      {"f()", "(call f)"},
      {"-x[0] ** 2", "(- (** (index x 0) 2))"},
      // Casts, measure and literals.
      {"int[8](x) + float(y)", "(+ (cast int[8] x) (cast float y))"},
      {"complex[float[64]](1)", "(cast complex[float[64]] 1)"},
      {"measure q[0]", "(measure (index q 0))"},
      {"{1, {2, 3}}", "{1 {2 3}}"},
      {"0xff + 0o17 + 0b1_01 + 1_000", "(+ (+ (+ 0xff 0o17) 0b101) 1000)"},
      {"1e5 + .5 + 2.5im + 100ns", "(+ (+ (+ 100000f 0.5f) 2.5im) 100ns)"},
      {"true != false", "(!= true false)"},
      {"\"01_10\"", "b\"0110\""},
      {"$3", "$3"},
      {"a ++ b[0:1]", "(++ a (index b (range 0 _ 1)))"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expression(c.source), c.tree) << c.source;
}

TEST(SyntaxExpressions, RefuseIncompleteExpressions) {
  struct Case {
    const char* source;
    const char* outcome;
  };
  const Case cases[] = {
      {"a +", "E6"},             // end of input where an operand is due
      {"a + )", "E19"},          // no operand
      {"(a + b", "E6"},
      {"(a + b;", "E7"},
      {"a[1", "E6"},
      {"a[1;", "E11"},
      {"f(1, 2", "E6"},
      {"int[8] x", "E4"},        // a cast needs its parenthesis
      {"1e400", "E21"},
      {"a b", "E27"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expression(c.source), c.outcome) << c.source;
}

}  // namespace
}  // namespace zentrix::syntax_test

namespace zentrix::syntax_test {
namespace {

// An OpenQASM 2 gate parameter from the start of text: its tree and how many
// tokens it took, or the code and the column of the token at fault.
std::string Qasm2Parameter(const std::string& text) {
  LexOptions options;
  options.dialect = Dialect::OpenQasm2;
  const LexedProgram lexed = LexProgramText(text, options);
  const LeadingExpression parsed = ParseQasm2Parameter(lexed.stream.tokens);
  if (parsed.diagnostic) {
    return "E" + std::to_string(parsed.diagnostic->code) + "@" + std::to_string(parsed.diagnostic->span.column);
  }
  return DumpExpression(*parsed.expression) + " #" + std::to_string(parsed.token_count);
}

// OpenQASM 2 has "+", "-", "*", "/" and "%" only, signs that bind tighter
// than "*", one-argument functions, and ends the parameter before anything else.
TEST(SyntaxExpressions, Qasm2ParametersFollowTheirOwnGrammar) {
  struct Case {
    const char* source;
    const char* outcome;
  };
  const Case cases[] = {
      {"-2*3", "(* (- 2f) 3f) #4"},
      {"2*-3", "(* 2f (- 3f)) #4"},
      {"+4 - -x", "(- 4f (- x)) #5"},
      {"a / b * c % d", "(% (* (/ a b) c) d) #7"},
      {"sin(pi/2) + theta", "(+ (call sin (/ pi 2f)) theta) #8"},
      {"2^3", "2f #1"},         // no caret, and no "<<", "==" or "**" either
      {"a == b", "a #1"},
      {"2 ** 3", "E18@4"},      // "**" is "*" twice: the second starts no operand
      {"pi, 2", "pi #1"},       // the comma belongs to the caller
      {"f(1)", "f #1"},         // only a function word takes an argument
      {"sin 1", "E4@5"},
      {"cos(1, 2)", "E7@6"},    // one argument
      {"(1 + 2", "E7@7"},       // the end of input is no ")" either
      {"3 +", "E18@4"},
      {"2 * ^", "E18@5"},
      {"1.0e999", "E21@1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Qasm2Parameter(c.source), c.outcome) << c.source;
}

// Signs, parentheses and functions nest a thousand deep; the next level is
// refused at the token that opens it.
TEST(SyntaxExpressions, Qasm2ParametersNestAThousandLevels) {
  const auto nested = [](size_t levels) { return std::string(levels, '(') + "1" + std::string(levels, ')'); };
  EXPECT_EQ(Qasm2Parameter(nested(1000)), "1f #2001");
  EXPECT_EQ(Qasm2Parameter(nested(1001)), "E18@1001");
  EXPECT_EQ(Qasm2Parameter(std::string(1001, '-') + "1"), "E18@1001");
  std::string functions;
  for (int i = 0; i < 1001; ++i) functions += "exp(";
  EXPECT_EQ(Qasm2Parameter(functions + "0" + std::string(1001, ')')), "E18@4001");
}

}  // namespace
}  // namespace zentrix::syntax_test
