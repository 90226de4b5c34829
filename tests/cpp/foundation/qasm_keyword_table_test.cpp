/*
 * Tests the static QASMKeywordTable and its two lookups. FindQASMKeyword maps a word and a dialect
 * mask to an entry, and QASMKeywordText maps a kind back to a word. The Structure test pins the
 * table's layout: 170 entries with each text stored once, one word per kind apart from the unused
 * kinds and the shared spellings, a dialect mask set by position, and the kind range that each
 * block of positions keeps to. The lookup tests check exact, case-sensitive matches in both
 * dialects and which stored word is returned for a kind.
 */
#include "foundation/qasm_keyword_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zentrix {
namespace {

// Dialect masks are bits, 1 for QASM 2 and 2 for OpenQASM 3, so an entry valid in both dialects
// holds 3.
constexpr uint64_t kQasm2 = 1;
constexpr uint64_t kQasm3 = 2;

// Reduces a lookup to the entry's kind, or -1 when FindQASMKeyword returns null.
int32_t KindOf(std::string_view word, uint64_t dialect) {
  const QASMKeyword* keyword = FindQASMKeyword(word, dialect);
  return keyword ? keyword->kind : -1;
}

TEST(QASMKeywordTable, Structure) {
  ASSERT_EQ(QASMKeywordTable.size(), 170u);
  std::set<std::string_view> texts;
  std::map<int32_t, std::vector<std::string_view>> words_of_kind;
  for (const QASMKeyword& keyword : QASMKeywordTable) {
    EXPECT_TRUE(texts.insert(keyword.text).second) << "twice: " << keyword.text;
    words_of_kind[keyword.kind].push_back(keyword.text);
  }

  // Every kind from 38 to 208 but the unused ones has a keyword.
  const std::set<int32_t> unused = {44, 107, 108, 109, 110, 111, 183, 193, 194, 195};
  // The 171 kinds from 38 to 208, less the 10 unused ones, give the 161 distinct kinds checked
  // next. The 170 entries exceed that by the 9 extra spellings of the shared kinds.
  for (int32_t kind = 38; kind <= 208; ++kind)
    EXPECT_EQ(words_of_kind.count(kind), unused.count(kind) ? 0u : 1u) << kind;
  EXPECT_EQ(words_of_kind.size(), 161u);

  // Kinds with several words, in stored order.
  const std::map<int32_t, std::vector<std::string_view>> shared = {
      {38, {"E", "e"}},         {51, {"cp", "cphase"}},   {63, {"cx", "cnot"}},
      {74, {"phase", "p"}},     {112, {"pi", "PI", "Pi"}}, {120, {"asin", "arcsin"}},
      {121, {"acos", "arccos"}}, {122, {"atan", "arctan"}},
  };
  // Any kind with more than one word must appear in shared, so a new alias fails here until it is
  // listed.
  for (const auto& [kind, words] : words_of_kind) {
    if (words.size() > 1) {
      EXPECT_EQ(shared.count(kind), 1u) << kind;
    }
  }
  for (const auto& [kind, words] : shared) EXPECT_EQ(words_of_kind[kind], words) << kind;

  // Masks by group: positions 0-87 both dialects (but "opaque"), 88-168 OpenQASM 3
  // (but "pow"), and the final empty word in both.
  for (std::size_t k = 0; k < QASMKeywordTable.size(); ++k) {
    const QASMKeyword& keyword = QASMKeywordTable[k];
    // For example, position 100 lies in 88 to 168 and expects 2 unless its text is pow, and
    // position 169, the empty word, expects 3. opaque at 31 is QASM 2 only, and pow at 113 is
    // valid in both dialects.
    uint64_t expected = k < 88 ? 3 : k < 169 ? 2 : 3;
    if (keyword.text == "opaque") expected = 1;
    if (keyword.text == "pow") expected = 3;
    EXPECT_EQ(keyword.dialects, expected) << k << " " << keyword.text;
  }
  EXPECT_EQ(QASMKeywordTable[31].text, "opaque");
  EXPECT_EQ(QASMKeywordTable[113].text, "pow");
  EXPECT_EQ(QASMKeywordTable[65].text, "r");
  EXPECT_EQ(QASMKeywordTable[66].text, "E");
  EXPECT_EQ(QASMKeywordTable[87].text, "arctan");
  EXPECT_EQ(QASMKeywordTable[88].text, "ceiling");
  EXPECT_EQ(QASMKeywordTable[168].text, "defcal");
  // The empty word is the last entry and carries the highest kind, 208.
  EXPECT_EQ(QASMKeywordTable[169].text, "");
  EXPECT_EQ(QASMKeywordTable[169].kind, 208);

  // The groups keep to their kind ranges.
  for (std::size_t k = 0; k < 66; ++k) {
    const int32_t kind = QASMKeywordTable[k].kind;
    EXPECT_TRUE(kind == 43 || (kind >= 45 && kind <= 106)) << k;
  }
  for (std::size_t k = 66; k < 88; ++k) {
    const int32_t kind = QASMKeywordTable[k].kind;
    EXPECT_TRUE((kind >= 38 && kind <= 42) || (kind >= 112 && kind <= 122)) << k;
  }
  for (std::size_t k = 88; k < 169; ++k) EXPECT_GE(QASMKeywordTable[k].kind, 123) << k;
}

TEST(QASMKeywordTable, LookupByWord) {
  struct Case {
    const char* word;
    int32_t qasm2;  // -1: an identifier in that dialect
    int32_t qasm3;
  };
  // Matching is exact and case-sensitive: CX has its own kind, 64; pI and Cx match nothing; and
  // the trailing space in "measure " prevents a match. Entries with mask 1 or 2 disappear in the
  // other dialect, as opaque and qubit show.
  const Case cases[] = {
      {"cx", 63, 63},        {"cnot", 63, 63},       {"CX", 64, 64},        {"Cx", -1, -1},
      {"cX", -1, -1},        {"u", 93, 93},          {"U", 94, 94},         {"pi", 112, 112},
      {"PI", 112, 112},      {"Pi", 112, 112},       {"pI", -1, -1},        {"opaque", 73, -1},
      {"qubit", -1, 131},    {"def", -1, 130},       {"for", -1, 178},      {"++", -1, 151},
      {"pow", 148, 148},     {"", 208, 208},         {"gate", 43, 43},      {"OPENQASM", 39, 39},
      {"openqasm", -1, -1},  {"barrier", 45, 45},    {"c3sqrtx", 46, 46},   {"gphase", 105, 105},
      {"r", 106, 106},       {"iswap", 102, 102},    {"e", 38, 38},         {"arcsin", 120, 120},
      {"rotl", -1, 129},     {"true", -1, 150},      {"false", -1, 149},    {"**=", -1, 168},
      {"<<=", -1, 165},      {">=", -1, 169},        {"<-", -1, 185},       {"->", -1, 186},
      {"print", -1, 173},    {"default", -1, 184},   {"return", -1, 192},   {"/*", -1, 196},
      {"*/", -1, 197},       {"defcal", -1, 207},    {"defcalgrammar", -1, 205},
      {"ctrl", -1, 200},     {"negctrl", -1, 201},   {"inv", -1, 202},      {"cxx", -1, -1},
      {"c", -1, -1},         {"measure ", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf(c.word, kQasm2), c.qasm2) << '"' << c.word << '"';
    EXPECT_EQ(KindOf(c.word, kQasm3), c.qasm3) << '"' << c.word << '"';
  }
  // A word with an embedded NUL is not the empty word, nor a keyword it starts with.
  EXPECT_EQ(KindOf(std::string_view("cx\0", 3), kQasm3), -1);
  EXPECT_EQ(kQASM2Dialect, kQasm2);
  EXPECT_EQ(kOpenQASM3Dialect, kQasm3);
}

TEST(QASMKeywordTable, LookupByKindForOpenQasm3) {
  // Without a dialect argument the text comes from OpenQASM 3, so kind 73, whose only word is the
  // QASM 2 opaque, gives an empty string. A shared kind returns its first stored word, E for 38
  // and asin for 120. Unused or out-of-range kinds, including 0, 209 and -1, give an empty string.
  const std::pair<int32_t, const char*> cases[] = {
      {63, "cx"},  {74, "phase"}, {112, "pi"}, {120, "asin"}, {38, "E"},   {51, "cp"},
      {49, "ccx"}, {47, "c3x"},   {48, "c4x"}, {148, "pow"},  {208, ""},   {73, ""},
      {44, ""},    {107, ""},     {183, ""},   {0, ""},       {209, ""},   {-1, ""},
  };
  for (const auto& [kind, text] : cases) EXPECT_EQ(QASMKeywordText(kind), text) << kind;
  // Passing the QASM 2 mask makes kind 73 find opaque.
  EXPECT_EQ(QASMKeywordText(73, kQasm2), "opaque");
}

}  // namespace
}  // namespace zentrix
