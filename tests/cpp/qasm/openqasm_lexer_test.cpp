/*
 * Checks the reader's lexing layer on small inputs: a freshly built reader's state, the index that
 * groups the operator table by first character, and the token stream for many spellings. It also
 * covers the helpers that join real literals, parse floats and classify numeric words. Most tests
 * build a reader over a string with ReaderOver. They compare tokens rendered by Spelled as
 * "text/kind", or the unread input returned by Rest, so they check both what was read and where
 * reading stopped. Failures are checked through the reader's errorCode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "openqasm_test_support.hpp"
#include "qasm/openqasm_literals.hpp"

namespace zentrix {
namespace {

using openqasm_test::ReaderOver;
using openqasm_test::Rest;
using openqasm_test::Spelled;
using openqasm_test::Tokens;

// Settings passed to the constructor come back unchanged in run_settings; the two table sizes are
// pinned exactly, so an entry added or removed shows up here.
TEST(OpenQASMReader, AFreshReaderHasOneGlobalLevelAndNoTokenYet) {
  RunSettings settings;
  settings.performance = PerformanceMode::HIGHESTACCURACY;
  settings.threshold = 7;
  OpenQASM reader(settings);
  EXPECT_EQ(reader.scopes.size(), 1u);
  EXPECT_TRUE(reader.userGates.empty());
  EXPECT_TRUE(reader.subroutines.empty());
  EXPECT_EQ(reader.errorCode, 0);
  EXPECT_EQ(reader.currentToken.kind, TokenNone);
  EXPECT_EQ(reader.runShotIndex, 1u);
  EXPECT_EQ(reader.sliceValueType, QASMDataType::None);
  EXPECT_EQ(reader.GetLanguageName(), "OpenQASM 3");
  EXPECT_EQ(reader.run_settings.performance, PerformanceMode::HIGHESTACCURACY);
  EXPECT_EQ(reader.run_settings.threshold, 7);
  EXPECT_EQ(reader.expressionStartKinds.size(), 23u);
  EXPECT_EQ(std::string(kQASMDelimiters).size(), 35u);
}

// Groups are contiguous and in order: each first is the previous first plus its count (+ at 0-2, -
// at 3-6, * at 7-10, up to ~ at 37), so together they cover entries 0 to 37. A character that
// starts no operator has first -1 or count 0.
TEST(OpenQASMReader, TheOperatorIndexGroupsTheTableByFirstCharacter) {
  OpenQASM reader(RunSettings{});
  const std::vector<std::tuple<char, int32_t, int32_t>> groups = {
      {'+', 0, 3},   {'-', 3, 4},   {'*', 7, 4},   {'/', 11, 3}, {'%', 14, 2}, {'=', 16, 2}, {'<', 18, 5},
      {'>', 23, 4},  {'!', 27, 2},  {'&', 29, 3},  {'|', 32, 3}, {'^', 35, 2}, {'~', 37, 1}};
  int grouped = 0;
  for (const auto& [c, first, count] : groups) {
    EXPECT_EQ(reader.operatorIndex[static_cast<unsigned char>(c)].first, first) << c;
    EXPECT_EQ(reader.operatorIndex[static_cast<unsigned char>(c)].count, count) << c;
    grouped += count;
  }
  EXPECT_EQ(grouped, 38);
  EXPECT_EQ(reader.operatorIndex['a'].first, -1);
  EXPECT_EQ(reader.operatorIndex['('].count, 0);
}

// Each expected item is a token's text and its kind number. 3.14 still lexes as three tokens,
// since joining is left to ReadRealLiteralText. A hex literal wider than 64 bits reads as 0, and
// an unclosed string ends at the line end.
TEST(OpenQASMLexer, TokenStreamsOfTheSource) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Operators by the longest spelling of their group.
      {"a<=b", "a/35 <=/170 b/35"},
      {"a<<=b", "a/35 <<=/165 b/35"},
      {"a<b==c", "a/35 </21 b/35 ==/156 c/35"},
      {"x**=2", "x/99 **/153 =/22 2/36"},
      {"a->b<-c", "a/35 ->/186 b/35 <-/185 c/35"},
      {"i++ --j", "i/35 ++/151 --/152 j/35"},
      {"a&&b||!c", "a/35 &&/155 b/35 ||/154 !/4 c/35"},
      {"w^=1 ~v", "w/35 ^=/164 1/36 ~/34 v/35"},
      {"a/=2", "a/35 /=/161 2/36"},
      {"a / b", "a/35 //18 b/35"},
      {"#pragma $3 @ : ?", "#/6 pragma/198 $/7 3/36 @/25 :/19 ?/24"},
      // Numbers and their prefixes.
      {"3.14", "3/36 ./17 14/36"},
      {"1e5", "1/36 e5/35"},
      {"1.5e-3", "1/36 ./17 5/36 e/38 -/16 3/36"},
      {"3im", "3/36 im/35"},
      {"x = 0x1F;", "x/99 =/22 31/36 ;/20"},
      {"0xFF", "255/36"},
      {"0x", "0x/35"},
      {"0q", "0/36 q/35"},
      {"0b1010 0o17 1_000", "10/36 15/36 1000/36"},
      {"1_000_000 007 0b101 0X_ff", "1000000/36 007/36 5/36 255/36"},
      {"0xFFFFFFFFFFFFFFFF", "18446744073709551615/36"},
      {"0x10000000000000000", "0/36"},
      {"0b102 _1 1_", "0b102/35 _1/35 1_/35"},
      {"12ab", "12/36 ab/35"},
      // Keywords: case matters, and only those of the OpenQASM 3 dialect.
      {"pi PI Pi pI", "pi/112 PI/112 Pi/112 pI/35"},
      {"opaque qubit E", "opaque/35 qubit/131 E/38"},
      // Strings, comments, line ends.
      {"include \"stdgates.inc\";", "include/40 stdgates.inc/35 ;/20"},
      {"\"pi\"", "pi/35"},
      {"\"open\nw", "open/35 w/35"},
      {"a // note */\nb", "a/35 b/35"},
      {"a // to the end", "a/35"},
      {"/* w */", "/*/196 w/35 *//197"},
      {"a;\nb", "a/35 ;/20 \\n/2 b/35"},
      {"a\tb \x0b c\xc3\xa9", "a/35 b/35 \x0b/35 c\xc3\xa9/35"},
  };
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(Spelled(Tokens(source)), expected) << source;
  }
}

// The three-byte constructor keeps the NUL inside the string. It yields an empty token of kind
// TokenEmpty, reading goes on to b, and the end of input then repeats on each further read.
TEST(OpenQASMLexer, NulAndTheEndOfInput) {
  auto reader = ReaderOver(std::string("a\0b", 3));
  EXPECT_EQ(reader->ReadToken().text, "a");
  const QASMToken nul = reader->ReadToken();
  EXPECT_EQ(nul.kind, TokenEmpty);
  EXPECT_EQ(nul.text, "");
  EXPECT_EQ(reader->ReadToken().text, "b");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader->ReadToken().kind, TokenEndOfInput);
}

// With the flag passed to Tokens, the 0x1F that reads as 31 in the table above splits into 0 and
// x1F, and 1_0 into 1 and _0.
TEST(OpenQASMLexer, PlainDigitsStopANumberBeforeAnyOtherCharacter) {
  auto reader = ReaderOver("0x1F 12ab 1_0");
  EXPECT_EQ(Spelled(Tokens(*reader, true)), "0/36 x1F/35 12/36 ab/35 1/36 _0/35");
}

// Reading stops right after the semicolon, so Rest still starts with the line end.
TEST(OpenQASMLexer, NextTokenLeavesTheLineEndAfterASemicolon) {
  auto reader = ReaderOver("a\n\n/* c */ b;\nc");
  reader->NextToken();
  EXPECT_EQ(reader->currentToken.text, "a");
  reader->NextToken();
  EXPECT_EQ(reader->currentToken.text, "b") << "line ends and block comments before it are skipped";
  reader->NextToken();
  EXPECT_EQ(reader->currentToken.kind, TokenSemicolon);
  EXPECT_EQ(Rest(*reader), "\nc");
}

TEST(OpenQASMLexer, AnUnclosedBlockCommentEndsAtTheEndOfInputWithCode6) {
  auto reader = ReaderOver("/* never closed\n x");
  reader->NextToken();
  EXPECT_EQ(reader->currentToken.kind, TokenEndOfInput);
  EXPECT_EQ(reader->errorCode, 6);
}

// Joining stops at a line end, so "7\n.5" gives only 7, and a token that starts no number gives
// empty text.
TEST(OpenQASMLexer, RealLiteralsJoinTheirTokens) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3.14;", "3.14"}, {"1e+5;", "1e+5"}, {"1E-5;", "1E-5"}, {"1e5;", "1e5"}, {".5;", ".5"},
      {"-2.5e3;", "-2.5e3"}, {"-2.5e-3;", "-2.5e-3"}, {"7\n.5", "7"}, {"x;", ""},
  };
  for (const auto& [source, expected] : cases) {
    auto reader = ReaderOver(source);
    const QASMToken first = reader->ReadToken();
    EXPECT_EQ(reader->ReadRealLiteralText(first), expected) << source;
    // The token that did not fit is read again next.
    const std::string rest = Rest(*reader);
    // Nothing past the literal is consumed: for "3.14;" the joined "3.14" plus the rest ";"
    // rebuilds the source.
    EXPECT_EQ(expected + rest, source) << source;
  }
}

// A failed parse gives value 0, ok false and errorCode 21, whether the exponent is too large, too
// small or the token is no number at all.
TEST(OpenQASMLexer, FloatLiteralsOutOfRangeGiveCode21) {
  const std::vector<std::tuple<std::string, double, bool>> cases = {
      {"3.25", 3.25, true}, {"1e-400", 0.0, false}, {"1e+400", 0.0, false}, {"2E+3", 2000.0, true},
      {"x", 0.0, false},
      // An exponent without its sign belongs to the literal too.
      {"1e400", 0.0, false}, {"1e5", 100000.0, true},
  };
  for (const auto& [source, value, ok] : cases) {
    auto reader = ReaderOver(source);
    const FloatLiteral literal = reader->ParseFloatLiteral(reader->ReadToken());
    EXPECT_EQ(literal.ok, ok) << source;
    EXPECT_EQ(literal.value, value) << source;
    EXPECT_EQ(reader->errorCode, ok ? 0 : 21) << source;
  }
}

// 0B_1_1 reads as binary 11, text "3". IsImaginaryLiteral strips the im suffix only when it
// accepts the word, and leaves rejected words untouched. The empty string counts as decimal digits
// but not as binary.
TEST(OpenQASMLiterals, Classifiers) {
  EXPECT_FALSE(IsNumericLiteral("").ok);
  EXPECT_EQ(IsNumericLiteral("0B_1_1").text, "3");
  EXPECT_FALSE(IsNumericLiteral("0o8").ok);
  EXPECT_FALSE(IsNumericLiteral("0xg").ok);
  EXPECT_FALSE(IsNumericLiteral("0b").ok) << "two characters are decimal digits or no number";
  std::string word = "12im";
  EXPECT_TRUE(IsImaginaryLiteral(word));
  EXPECT_EQ(word, "12");
  for (std::string other : {"im", "1_2im", "aim", "12in"}) {
    const std::string before = other;
    EXPECT_FALSE(IsImaginaryLiteral(other)) << before;
    EXPECT_EQ(other, before);
  }
  EXPECT_TRUE(IsBinaryLiteral("1_0"));
  EXPECT_FALSE(IsBinaryLiteral("_10"));
  EXPECT_FALSE(IsBinaryLiteral(""));
  EXPECT_FALSE(IsBinaryLiteral("102"));
  EXPECT_TRUE(IsDecimalDigits(""));
  EXPECT_FALSE(IsDecimalDigits("1a"));
}

}  // namespace
}  // namespace zentrix
