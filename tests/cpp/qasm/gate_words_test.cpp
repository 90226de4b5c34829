// The OpenQASM 3 gate-word table: which token kinds have a word, the
// controlled form each takes, and the gate-table row behind each word.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/qasm_keyword_table.hpp"
#include "gates/gate_kinds.hpp"
#include "qasm/openqasm_gate_words.hpp"

namespace zentrix {
namespace {

// The kinds of the dispatcher's table, each with a handler; the words between
// them that are no gates have none.
TEST(OpenQASMGateWords, EveryGateKeywordHasAHandler) {
  for (int32_t kind = 45; kind <= 106; ++kind) {
    const bool statementWord = kind == 71 || kind == 72 || kind == 73;
    EXPECT_EQ(FindOpenQASMGateWord(kind) == nullptr, statementWord) << kind;
  }
  EXPECT_NE(FindOpenQASMGateWord(35), nullptr);
  EXPECT_NE(FindOpenQASMGateWord(38), nullptr);
  EXPECT_EQ(FindOpenQASMGateWord(107), nullptr);
}

// The words "ctrl" takes under one control and the word each becomes there, as
// stdgates.inc pairs them (token kinds are the readers' fixed numbers); every
// other kind takes none. The values gain cu's global phase for u only.
TEST(OpenQASMGateWords, ControlledForms) {
  const std::map<int32_t, int32_t> controlled = {
      {99, 63},  {100, 65}, {101, 66}, {69, 50}, {74, 51}, {86, 60}, {87, 61}, {89, 56},
      {91, 62},  {78, 52},  {80, 53},  {81, 54}, {96, 58}, {98, 59}, {93, 57}};
  for (int32_t kind = -1; kind <= 210; ++kind) {
    const OpenQASMGateWord* word = ControlledGateWord(kind);
    const auto expected = controlled.find(kind);
    ASSERT_EQ(word != nullptr, expected != controlled.end()) << kind;
    if (word != nullptr) {
      EXPECT_EQ(word->kind, expected->second) << kind;
    }
  }
  EXPECT_EQ(ControlledGateValues(93, {0.1, 0.2, 0.3}), (std::vector<double>{0.1, 0.2, 0.3, 0.0}));
  EXPECT_EQ(ControlledGateValues(98, {0.1, 0.2, 0.3}), (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(ControlledGateValues(78, {0.4}), (std::vector<double>{0.4}));
}

// A row of the gate table behind a word agrees with the word's keyword.
TEST(OpenQASMGateWords, RowsAreTheKeywordsGates) {
  for (int32_t kind = 45; kind <= 106; ++kind) {
    const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
    if (word == nullptr || word->gate == GateUnset) continue;
    std::string keyword(QASMKeywordText(kind));
    if (keyword == "CX" || keyword == "phase") keyword = keyword == "CX" ? "cx" : "p";
    if (keyword == "U" || keyword == "u3") keyword = "u";
    if (keyword == "id") keyword = "i";
    EXPECT_EQ(GateQasmName(word->gate), keyword) << kind;
    const GateKind& row = GateKindOf(word->gate);
    EXPECT_NE(row.matrix.in_double, nullptr) << kind;
    if (word->route == GateRoute::OnEachQubit) {
      EXPECT_EQ(row.qubits, 1) << kind;
      EXPECT_EQ(row.values, 0) << kind;
    }
    if (word->inverse == WordInverse::GateTable) {
      EXPECT_TRUE(row.inverse.rule == InverseRule::Copy || row.inverse.rule == InverseRule::Gate ||
                  !InverseSequence(row.inverse.rule).empty())
          << kind;
    }
  }
}

}  // namespace
}  // namespace zentrix
