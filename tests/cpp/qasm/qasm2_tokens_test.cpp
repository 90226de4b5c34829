#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qasm/qasm2.hpp"

namespace zentrix {
namespace {

// The importer's tokens, as its grammar reads them from the shared lexer's
// token vector: a delimiter character or a word at a time, line ends that end
// no comment included.

// An importer reading the given text.
std::unique_ptr<qasm2> Reading(const std::string& text) {
  auto importer = std::make_unique<qasm2>();
  importer->StartText(text);
  return importer;
}

using Tokens = std::vector<std::pair<std::string, int32_t>>;

Tokens ReadAll(const std::string& text, bool split_digit_runs) {
  auto importer = Reading(text);
  Tokens tokens;
  for (QASMToken t = importer->ReadToken(split_digit_runs); t.kind != 37; t = importer->ReadToken(split_digit_runs)) {
    tokens.emplace_back(t.text, t.kind);
  }
  return tokens;
}

TEST(QASM2Tokens, DelimiterStringGivesTheDelimiterKinds) {
  const qasm2 importer;
  ASSERT_EQ(importer.delimiters.size(), 35u);
  EXPECT_EQ(importer.delimiters.substr(0, 4), "\t\r\n ");
  EXPECT_EQ(importer.delimiters[4], '!');
  EXPECT_EQ(importer.delimiters[20], ';');
  EXPECT_EQ(importer.delimiters[34], '~');
  EXPECT_EQ(importer.GetLanguageName(), "QASM2");
  EXPECT_EQ(importer.error_code, 0);
}

TEST(QASM2Tokens, SplitsWordsNumbersDelimitersAndKeywords) {
  struct Case {
    std::string text;
    bool split;
    Tokens expected;
  };
  const std::vector<Case> cases = {
      {"a1", false, {{"a1", 35}}},
      {"a1", true, {{"a", 35}, {"1", 36}}},
      {"2pi", false, {{"2pi", 35}}},
      {"2pi", true, {{"2", 36}, {"pi", 112}}},
      {"2 pi", false, {{"2", 36}, {"pi", 112}}},
      {"3.14", false, {{"3", 36}, {".", 17}, {"14", 36}}},
      {"0123 0x1F", false, {{"0123", 36}, {"0x1F", 35}}},
      {"U u CX cx cnot Cx float e E", false,
       {{"U", 94}, {"u", 93}, {"CX", 64}, {"cx", 63}, {"cnot", 63}, {"Cx", 35}, {"float", 35}, {"e", 38}, {"E", 38}}},
      {"opaque qubit pow PI", false, {{"opaque", 73}, {"qubit", 35}, {"pow", 148}, {"PI", 112}}},
      {"a/b", false, {{"a", 35}, {"/", 18}, {"b", 35}}},
      {"**", false, {{"*", 13}, {"*", 13}}},
      {"*/ /*", false, {{"*/", 197}, {"/*", 196}}},
      {"a->b==c", false, {{"a", 35}, {"-", 16}, {">", 23}, {"b", 35}, {"=", 22}, {"=", 22}, {"c", 35}}},
      {"1.5e-3", true, {{"1", 36}, {".", 17}, {"5", 36}, {"e", 38}, {"-", 16}, {"3", 36}}},
      {"1.5e-3", false, {{"1", 36}, {".", 17}, {"5e", 35}, {"-", 16}, {"3", 36}}},
      {"\"a b\" '#$@", false, {{"\"", 5}, {"a", 35}, {"b", 35}, {"\"", 5}, {"'", 10}, {"#", 6}, {"$", 7}, {"@", 25}}},
      {"a // c\nb", false, {{"a", 35}, {"b", 35}}},
      {"a // c", false, {{"a", 35}}},
      {"a\r\nb", false, {{"a", 35}, {"\n", 2}, {"b", 35}}},
      {"a\tb  c", false, {{"a", 35}, {"b", 35}, {"c", 35}}},
      {"q[0]->c;", false, {{"q", 35}, {"[", 26}, {"0", 36}, {"]", 28}, {"-", 16}, {">", 23}, {"c", 35}, {";", 20}}},
      {std::string("ab\xff" "cd"), false, {{"ab", 35}}},
      {"\xc3\xa9t\xc3\xa9", false, {{"\xc3\xa9t\xc3\xa9", 35}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.text, c.split), c.expected) << "text: " << c.text << " split: " << c.split;
  }
}

TEST(QASM2Tokens, EndOfInputComesAfterTheLastWordAndRepeats) {
  auto importer = Reading("word");
  EXPECT_EQ(importer->ReadToken(false).text, "word");
  EXPECT_EQ(importer->ReadToken(false).kind, 37);
  EXPECT_EQ(importer->ReadToken(true).kind, 37);
}

TEST(QASM2Tokens, NextTokenNeverStopsOnALineBreak) {
  auto importer = Reading("\n\n  x\n");
  importer->NextToken();
  EXPECT_EQ(importer->token.text, "x");
  importer->NextToken();
  EXPECT_EQ(importer->token.kind, 37);
}

TEST(QASM2Tokens, BlockCommentsNestAndLineCommentsHideTheirCloser) {
  struct Case {
    std::string text;
    std::string next_word;  // empty: the comment is not closed
  };
  const std::vector<Case> cases = {
      {"/* a /* b */ c */ next", "next"},
      {"/* x // */\n */ next", "next"},
      {"/*\n\n*/next", "next"},
      {"/* open", ""},
      {"/* /* */", ""},
  };
  for (const Case& c : cases) {
    auto importer = Reading(c.text);
    QASMToken t = importer->ReadToken(false);
    const bool closed = importer->SkipBlockComment(t);
    EXPECT_EQ(closed, !c.next_word.empty()) << c.text;
    if (closed) {
      EXPECT_EQ(t.kind, 197);
      EXPECT_EQ(importer->ReadToken(false).text, c.next_word);
    } else {
      EXPECT_EQ(importer->error_code, 6);
    }
  }
}

}  // namespace
}  // namespace zentrix
