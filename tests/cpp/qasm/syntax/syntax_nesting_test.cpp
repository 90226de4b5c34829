// Nesting bounds of the parser.
#include <gtest/gtest.h>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

// Concatenates `count` copies of `piece`; a count of zero or less gives an empty string.
std::string Repeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// Blocks and expressions nest 256 deep; one level more is E48, never a stack overflow.
TEST(SyntaxNesting, IsBoundedForBlocksAndExpressions) {
  // A captureless lambda converted to a function pointer, building a source nested `depth` levels
  // of one shape.
  struct Nest {
    std::string (*make)(int depth);
  };
  const Nest nests[] = {
      {[](int n) { return "x = " + Repeated("(", n) + "1" + Repeated(")", n) + ";"; }},
      {[](int n) { return Repeated("{", n) + Repeated("}", n); }},
      {[](int n) { return "x = " + Repeated("-", n) + "1;"; }},
      {[](int n) { return "x = 2" + Repeated(" ** 2", n) + ";"; }},
      {[](int n) { return Repeated("if (a) ", n) + "x q;"; }},
      {[](int n) { return "x = " + Repeated("f(", n) + "1" + Repeated(")", n) + ";"; }},
      {[](int n) { return "x = " + Repeated("a[", n) + "1" + Repeated("]", n) + ";"; }},
      {[](int n) { return "x = " + Repeated("{", n) + "1" + Repeated("}", n) + ";"; }},
  };
  // Each shape must parse at 120 levels and be refused at 300 with the unsupported-feature code,
  // so the bound lies between the two.
  for (const Nest& nest : nests) {
    const std::string shallow = nest.make(120);
    const std::string deep = nest.make(300);
    EXPECT_FALSE(ParseProgramText(shallow, {}).diagnostic) << shallow.substr(0, 40);
    const ParsedProgram parsed = ParseProgramText(deep, {});
    ASSERT_TRUE(parsed.diagnostic) << deep.substr(0, 40);
    EXPECT_EQ(parsed.diagnostic->code, qasm_code::kFeatureNotSupported) << deep.substr(0, 40);
  }
  // Even 100000 unclosed levels stop with the depth code, never the end-of-input code, because the
  // bound is reached well before the input ends.
  EXPECT_EQ(ParseProgramText(Repeated("{", 100000), {}).diagnostic->code, qasm_code::kFeatureNotSupported);
  EXPECT_EQ(ParseProgramText("x = " + Repeated("(", 100000) + "1;", {}).diagnostic->code, qasm_code::kFeatureNotSupported);
}

}  // namespace
}  // namespace zentrix::syntax_test
