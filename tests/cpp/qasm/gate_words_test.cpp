// The gate vocabulary: which names are gate words, the controlled form each
// takes, and the gate-table row behind each word.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foundation/qasm_keyword_table.hpp"
#include "gates/gate_kinds.hpp"
#include "qasm/gate_vocabulary.hpp"

namespace zentrix {
namespace {

// Every gate keyword of OpenQASM 3 is a word; the statement words among the
// keywords are not, nor is a name no keyword has, but "unitary" is.
TEST(GateVocabulary, EveryGateKeywordIsAWord) {
  ptrdiff_t keywords = 0;
  for (const QASMKeyword& keyword : QASMKeywordTable) {
    if ((keyword.dialects & kOpenQASM3Dialect) == 0) continue;
    const bool gateKind = (keyword.kind >= TokenBarrier && keyword.kind <= TokenR) || keyword.kind == TokenE;
    const bool statementWord = keyword.kind == TokenIf || keyword.kind == TokenMeasure || keyword.kind == TokenOpaque;
    SCOPED_TRACE(keyword.text);
    EXPECT_EQ(FindGateWord(keyword.text) != nullptr, gateKind && !statementWord);
    keywords += gateKind && !statementWord ? 1 : 0;
  }
  const auto openqasm3 = std::count_if(GateWords().begin(), GateWords().end(),
                                       [](const GateWord& word) { return (word.dialects & kWordInOpenQASM3) != 0; });
  EXPECT_EQ(keywords + 1, openqasm3);
  EXPECT_NE(FindGateWord("unitary"), nullptr);
  EXPECT_EQ(FindGateWord("Unitary"), nullptr);
  EXPECT_EQ(FindGateWord("hh"), nullptr);
  EXPECT_EQ(FindGateWord(""), nullptr);
}

// The words "ctrl" takes under one control and the word each becomes there, as
// stdgates.inc pairs them; every other word takes none. The values gain cu's
// global phase for u only.
TEST(GateVocabulary, ControlledForms) {
  const std::map<std::string, std::string> controlled = {
      {"x", "cx"},   {"y", "cy"},   {"z", "cz"},   {"h", "ch"},    {"phase", "cp"}, {"p", "cp"},
      {"s", "cs"},   {"sdg", "csdg"}, {"sx", "csx"}, {"t", "ct"},  {"rx", "crx"},   {"ry", "cry"},
      {"rz", "crz"}, {"u1", "cu1"}, {"u3", "cu3"}, {"u", "cu"}};
  for (const GateWord& word : GateWords()) {
    const GateWord* form = ControlledGateWord(word);
    const auto expected = controlled.find(std::string(word.name));
    ASSERT_EQ(form != nullptr, expected != controlled.end()) << word.name;
    if (form != nullptr) {
      EXPECT_EQ(form->name, expected->second) << word.name;
    }
  }
  EXPECT_EQ(ControlledGateValues(*FindGateWord("u"), {0.1, 0.2, 0.3}), (std::vector<double>{0.1, 0.2, 0.3, 0.0}));
  EXPECT_EQ(ControlledGateValues(*FindGateWord("u3"), {0.1, 0.2, 0.3}), (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(ControlledGateValues(*FindGateWord("rx"), {0.4}), (std::vector<double>{0.4}));
}

// A row of the gate table behind a word is the row its name (or the name it
// is an alias of) names.
TEST(GateVocabulary, RowsAreTheWordsGates) {
  const std::map<std::string, std::string> aliases = {{"CX", "cx"}, {"cnot", "cx"}, {"phase", "p"},
                                                      {"cphase", "cp"}, {"U", "u"}, {"u3", "u"}, {"id", "i"}};
  for (const GateWord& word : GateWords()) {
    if (word.gate == GateUnset) continue;
    SCOPED_TRACE(word.name);
    const auto alias = aliases.find(std::string(word.name));
    EXPECT_EQ(GateQasmName(word.gate), alias != aliases.end() ? alias->second : std::string(word.name));
    const GateKind& row = GateKindOf(word.gate);
    EXPECT_NE(row.matrix.in_double, nullptr);
    if (word.route == GateRoute::OnEachQubit) {
      EXPECT_EQ(row.qubits, 1);
      EXPECT_EQ(row.values, 0);
    }
    if (word.inverse == WordInverse::GateTable) {
      EXPECT_TRUE(row.inverse.rule == InverseRule::Copy || row.inverse.rule == InverseRule::Gate ||
                  !InverseSequence(row.inverse.rule).empty());
    }
  }
}

}  // namespace
}  // namespace zentrix
