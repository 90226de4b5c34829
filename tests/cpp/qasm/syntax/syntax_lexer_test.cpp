// The lexer: one token vector with spans, for both dialects.
#include <gtest/gtest.h>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/syntax/syntax_test_support.hpp"
#include "qasm/syntax/token_stream.hpp"

namespace zentrix::syntax_test {
namespace {

TEST(SyntaxLexer, ReadsEveryLexicalForm) {
  struct Case {
    const char* source;
    const char* tokens;
  };
  const Case cases[] = {
      // Integers in four bases, with separators.
      {"42 1_000 0x1F 0XfF 0o17 0b1010 0B1_0", "<integer>42 <integer>1_000 <integer>0x1F <integer>0XfF <integer>0o17 "
                                               "<integer>0b1010 <integer>0B1_0"},
      // Every float form of the language.
      {"1e5 2e3 .5 .1e3 1. 1e-3 3.14 2E+2", "<float>1e5 <float>2e3 <float>.5 <float>.1e3 <float>1. <float>1e-3 "
                                             "<float>3.14 <float>2E+2"},
      // A run of digits stops before a letter that starts no suffix.
      {"12ab 1e", "<integer>12 <identifier>ab <integer>1 <identifier>e"},
      // Imaginary and timing literals, with or without blanks before the suffix.
      {"2im 1.5 im 100ns 2 dt 3us 4\xC2\xB5s 5ms 6s", "<imaginary>2im <imaginary>1.5im <timing>100ns <timing>2dt "
                                                      "<timing>3us <timing>4\xC2\xB5s <timing>5ms <timing>6s"},
      // Strings in both quotes; contents of bits are bit strings.
      {"\"0101\" '1_0' \"stdgates.inc\" 'a b' \"\"", "<bit string>0101 <bit string>1_0 <string>stdgates.inc "
                                                      "<string>a b <string>"},
      {"$0 $12 q", "<hardware qubit>0 <hardware qubit>12 <identifier>q"},
      // Longest operator first.
      {"a<=b<<=c<<d**=e**f", "<identifier>a <= <identifier>b <<= <identifier>c << <identifier>d **= <identifier>e "
                             "** <identifier>f"},
      {"-> ++ += -= *= /= %= &= |= ^= >>= ~= && || == != >= > < ! ~ & | ^ %",
       "-> ++ += -= *= /= %= &= |= ^= >>= ~= && || == != >= > < ! ~ & | ^ %"},
      {"( ) [ ] { } , ; : . @ =", "( ) [ ] { } , ; : . @ ="},
      // Comments of both kinds, nested block comments, and a line comment at the end.
      {"a // b\nc /* d /* e */ f */ g // h", "<identifier>a <identifier>c <identifier>g"},
      // Keywords; gate names, constants and functions are identifiers.
      {"gate def qubit measure ctrl negctrl inv pow gphase x h pi sin sizeof U CX",
       "gate def qubit measure ctrl negctrl inv pow gphase <identifier>x <identifier>h <identifier>pi "
       "<identifier>sin <identifier>sizeof <identifier>U <identifier>CX"},
      // Names may hold bytes beyond ASCII.
      {"θ _a1 \xCF\x80", "<identifier>θ <identifier>_a1 <identifier>\xCF\x80"},
      // Pragmas and annotations take the rest of their line.
      {"#pragma foo bar \n@ann x y\nh q;", "<pragma>foo bar <annotation>ann x y <identifier>h <identifier>q ;"},
      {"pragma zentrix x\ninv @ x q;", "<pragma>zentrix x inv @ <identifier>x <identifier>q ;"},
      // Elsewhere pragma is a keyword, which no declaration takes as its name.
      {"bit pragma;\nx q; pragma y", "bit pragma ; <identifier>x <identifier>q ; pragma <identifier>y"},
      {"readonly array[int, #dim = 2]", "readonly array [ int , #dim = <integer>2 ]"},
      {"? \\", "<unknown>? <unknown>\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(Spelled(c.source), c.tokens) << c.source;
}

TEST(SyntaxLexer, TheOlderDialectReservesOnlyItsOwnWords) {
  EXPECT_EQ(Spelled("OPENQASM 2.0; qreg q[1]; opaque g a; qubit bit 2im 3ns pragma",
                    Dialect::OpenQasm2),
            "OPENQASM <float>2.0 ; qreg <identifier>q [ <integer>1 ] ; opaque <identifier>g <identifier>a ; "
            "<identifier>qubit <identifier>bit <identifier>2im <identifier>3ns <identifier>pragma");
  EXPECT_EQ(Spelled("opaque"), "<identifier>opaque");
}

TEST(SyntaxLexer, SpansNameLineColumnAndLength) {
  const LexedProgram lexed = LexProgramText("h q;\r\n  cx a,\rb;\n\n\t0x1F", {});
  ASSERT_FALSE(lexed.diagnostic);
  struct Expected {
    uint32_t line, column, length;
  };
  const Expected expected[] = {{1, 1, 1}, {1, 3, 1}, {1, 4, 1}, {2, 3, 2}, {2, 6, 1}, {2, 7, 1},
                               {3, 1, 1}, {3, 2, 1}, {5, 2, 4}, {5, 6, 0}};
  ASSERT_EQ(lexed.stream.tokens.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const SourceSpan& span = lexed.stream.tokens[i].span;
    EXPECT_EQ(span.line, expected[i].line) << i;
    EXPECT_EQ(span.column, expected[i].column) << i;
    EXPECT_EQ(span.length, expected[i].length) << i;
  }
  EXPECT_EQ(lexed.stream.tokens.back().kind, TokenKind::EndOfInput);
}

TEST(SyntaxLexer, RefusesMalformedTextWithCodeAndPosition) {
  struct Case {
    const char* source;
    int32_t code;
    uint32_t line, column;
  };
  const Case cases[] = {
      {"x = \"abc;\n", qasm_code::kQuotationMarkExpected, 1, 5},
      {"a;\n  'open", qasm_code::kQuotationMarkExpected, 2, 3},
      {"a /* never closed", qasm_code::kUnexpectedEndOfFile, 1, 3},
      {"int x = 0x;", qasm_code::kNumberFormatError, 1, 9},
      {"int x = 0b102;", qasm_code::kNumberFormatError, 1, 9},
      {"\n #include", qasm_code::kPragmaExpected, 2, 2},
  };
  for (const Case& c : cases) {
    const LexedProgram lexed = LexProgramText(c.source, {});
    ASSERT_TRUE(lexed.diagnostic) << c.source;
    EXPECT_EQ(lexed.diagnostic->code, c.code) << c.source;
    EXPECT_EQ(lexed.diagnostic->span.line, c.line) << c.source;
    EXPECT_EQ(lexed.diagnostic->span.column, c.column) << c.source;
  }
}

TEST(SyntaxLexer, AByteFFEndsTheSource) {
  EXPECT_EQ(Spelled(std::string("a b\xFF c d")), "<identifier>a <identifier>b");
}

// Tokens and the tree made of them are held to the byte budget: the first
// token past it is E3, in either dialect, whatever the text's length.
TEST(SyntaxLexer, TokensPastTheByteBudgetAreInsufficientMemory) {
  for (const qasm_syntax::Dialect dialect : {qasm_syntax::Dialect::OpenQasm2, qasm_syntax::Dialect::OpenQasm3}) {
    qasm_syntax::LexOptions options;
    options.dialect = dialect;
    options.byte_budget = 6 * qasm_syntax::kSyntaxBytesPerToken;
    EXPECT_FALSE(qasm_syntax::LexProgramText("h q;\nx q;\n", options).diagnostic);
    const auto refused = qasm_syntax::LexProgramText("h q;\nx q;\ny q;\n", options).diagnostic;
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, qasm_code::kInsufficientMemory);
    EXPECT_EQ(refused->span.line, 3u);
    EXPECT_EQ(refused->span.column, 1u);
  }
}

}  // namespace
}  // namespace zentrix::syntax_test
