// Token-level cases of the OpenQASM 3 source: how a text splits into tokens,
// the values its literals stand for, and the refusals of malformed literals.
#include <gtest/gtest.h>

#include "qasm/execution/program_outcome.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test::lexer_behaviour {
namespace {

// The tokens of a text, or "E<code>@<line>:<column>" for a refusal.
std::string Words(const std::string& text) {
  const LexedProgram lexed = LexProgramText(text, {});
  if (!lexed.diagnostic) return Spelled(text);
  return "E" + std::to_string(lexed.diagnostic->code) + "@" + std::to_string(lexed.diagnostic->span.line) + ":" +
         std::to_string(lexed.diagnostic->span.column);
}

TEST(LexerBehaviour, TokenStreamsOfTheSource) {
  const std::pair<const char*, const char*> cases[] = {
      // Operators by their longest spelling.
      {"a<=b", "<identifier>a <= <identifier>b"},
      {"a<<=b", "<identifier>a <<= <identifier>b"},
      {"a<b==c", "<identifier>a < <identifier>b == <identifier>c"},
      {"x**=2", "<identifier>x **= <integer>2"},
      {"a->b<-c", "<identifier>a -> <identifier>b < - <identifier>c"},
      {"i++ --j", "<identifier>i ++ - - <identifier>j"},
      {"a&&b||!c", "<identifier>a && <identifier>b || ! <identifier>c"},
      {"w^=1 ~v", "<identifier>w ^= <integer>1 ~ <identifier>v"},
      {"a/=2", "<identifier>a /= <integer>2"},
      {"a / b", "<identifier>a / <identifier>b"},
      {"$3 @ : ?", "<hardware qubit>3 @ : <unknown>?"},
      // Numbers: real literals are one token, exponents with or without a
      // sign included (the language's float literals).
      {"3.14", "<float>3.14"},
      {"1e5", "<float>1e5"},
      {"1.5e-3", "<float>1.5e-3"},
      {"3im", "<imaginary>3im"},
      {"x = 0x1F;", "<identifier>x = <integer>0x1F ;"},
      {"0xFF", "<integer>0xFF"},
      {"0b1010 0o17 1_000", "<integer>0b1010 <integer>0o17 <integer>1_000"},
      {"1_000_000 007 0b101", "<integer>1_000_000 <integer>007 <integer>0b101"},
      {"12ab", "<integer>12 <identifier>ab"},
      {"0q", "<integer>0 <identifier>q"},
      // Keywords: case matters; constants and gate names are identifiers.
      {"pi PI Pi pI", "<identifier>pi <identifier>PI <identifier>Pi <identifier>pI"},
      {"opaque qubit E", "<identifier>opaque qubit <identifier>E"},
      // Strings, comments, line ends (no token of their own).
      {"include \"stdgates.inc\";", "include <string>stdgates.inc ;"},
      {"\"pi\"", "<string>pi"},
      {"a // note */\nb", "<identifier>a <identifier>b"},
      {"a // to the end", "<identifier>a"},
      {"a;\nb", "<identifier>a ; <identifier>b"},
      {"a\tb c\xc3\xa9", "<identifier>a <identifier>b <identifier>c\xc3\xa9"},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(Words(source), expected) << source;
  // A NUL byte is a token of its own, which no statement takes.
  EXPECT_EQ(Words(std::string("a\0b", 3)), std::string("<identifier>a <unknown>") + '\0' + " <identifier>b");
}

// Malformed literals and comments are refused where they stand.
TEST(LexerBehaviour, MalformedLiteralsAndCommentsAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"/* never closed\n x", "E6@1:1"},
      {"\"open\nw", "E13@1:1"},
      {"0x", "E21@1:1"},
      {"0b102", "E21@1:1"},
      {"0o8", "E21@1:1"},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(Words(source), expected) << source;
}

// The values literals stand for.
TEST(LexerBehaviour, LiteralValues) {
  const std::pair<const char*, uint64_t> integers[] = {
      {"0xFF", 255},  {"0x1F", 31},           {"0b1010 + 0o17 + 1_000", 1025},
      {"1_000_000 + 007", 1000007},           {"0xFFFFFFFFFFFFFFFF", UINT64_MAX},
  };
  for (const auto& [literal, value] : integers) {
    const execution_test::ProgramOutcome outcome = execution_test::RunProgram("uint[64] v = " + std::string(literal) + ";");
    ASSERT_EQ(outcome.code, 0) << literal;
    EXPECT_EQ(outcome.result.globals.at("v").Pattern(), value) << literal;
  }
  const std::pair<const char*, double> reals[] = {
      {"3.25", 3.25}, {"2E+3", 2000.0}, {"1e5", 100000.0}, {"1e+5 + 1E-5 + .5", 1e5 + 1e-5 + 0.5}, {"-2.5e3", -2500.0},
  };
  for (const auto& [literal, value] : reals) {
    const execution_test::ProgramOutcome outcome = execution_test::RunProgram("float[64] v = " + std::string(literal) + ";");
    ASSERT_EQ(outcome.code, 0) << literal;
    EXPECT_EQ(outcome.result.globals.at("v").AsFloat(), value) << literal;
  }
  // An underscore may only stand between digits (the language's grammar):
  // "0B_1_1" is no number.
  EXPECT_EQ(execution_test::RunProgram("uint[64] v = 0B_1_1;").code, 21);
  // Real literals beyond the range of a double are refused.
  for (const char* source : {"float[64] f = 1e400;", "float[64] f = 1e+400;", "float[64] f = 1e-400;"}) {
    EXPECT_EQ(execution_test::Coded(execution_test::RunProgram(source)), "E21") << source;
  }
}

}  // namespace
}  // namespace zentrix::syntax_test::lexer_behaviour
