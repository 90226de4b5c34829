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
