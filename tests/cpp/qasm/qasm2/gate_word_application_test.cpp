// The OpenQASM 2 importer's gate words: which words it knows, how each reads
// its operands, and the gate each appends, checked against the declarations
// of qelib1.inc and against the gate table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/gate_method_test_support.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "gates/gate_kinds.hpp"
#include "qasm/qasm2/gate_word_application.hpp"

namespace zentrix::qasm2_import {
namespace {

size_t CountNames(const std::string& list) {
  return list.empty() ? 0 : static_cast<size_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

// Every gate qelib1.inc declares is a word: one qubit and no parameter is
// applied qubit by qubit, anything else once with the declaration's counts.
TEST(QASM2GateWordApplication, EveryQelib1GateReadsItsDeclaredSignature) {
  std::ifstream file(std::string(ZENTRIX_CORPUS_DIR) + "/qasmbench/small/qelib1.inc");
  ASSERT_TRUE(file.is_open());
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::regex declaration(R"(\ngate\s+(\w+)\s*(?:\(([^)]*)\))?\s*([^{]*)\{)");
  int checked = 0;
  for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
    const std::string name = (*it)[1];
    SCOPED_TRACE(name);
    const size_t parameters = CountNames((*it)[2]);
    const size_t qubits = CountNames(std::regex_replace(std::string((*it)[3]), std::regex(R"(\s)"), ""));
    const GateWord* word = FindGateWord(name);
    ASSERT_NE(word, nullptr);
    EXPECT_FALSE(word->needs_declaration);
    if (parameters == 0 && qubits == 1 && ApplicationOf(*word) == QASM2Application::Broadcast) {
      ++checked;
      continue;
    }
    EXPECT_EQ(ApplicationOf(*word), QASM2Application::Fixed);
    EXPECT_EQ(WordQubitCount(*word), qubits);
    EXPECT_EQ(WordValueCount(*word), parameters);
    ++checked;
  }
  EXPECT_EQ(checked, 23);
}

// The statement words, the words beyond qelib1.inc, and words of OpenQASM 3 alone.
TEST(QASM2GateWordApplication, TheVocabularyOfTheDialect) {
  struct Case {
    const char* name;
    bool known;
    QASM2Application application;
    bool needs_declaration;
  };
  using enum QASM2Application;
  const Case cases[] = {
      {"measure", true, Measure, false}, {"reset", true, Broadcast, false}, {"barrier", true, Barrier, false},
      {"delay", true, Delay, false},     {"CX", true, Fixed, false},        {"U", true, Fixed, false},
      {"cnot", true, Fixed, false},      {"p", true, Fixed, false},         {"cphase", true, Fixed, false},
      {"rzz", true, Fixed, false},       {"sxdg", true, Broadcast, false},  {"c4x", true, Fixed, false},
      {"ryy", true, Fixed, true},        {"rzx", true, Fixed, true},        {"dcx", true, Fixed, true},
      {"cs", true, Fixed, true},         {"r", true, Fixed, true},          {"rv", true, Fixed, true},
      {"unitary", false, None, false},   {"gphase", false, None, false},    {"nop", false, None, false},
      {"E", false, None, false},         {"Measure", false, None, false},   {"hh", false, None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GateWord* word = FindGateWord(c.name);
    ASSERT_EQ(word != nullptr, c.known);
    if (word == nullptr) continue;
    EXPECT_EQ(ApplicationOf(*word), c.application);
    EXPECT_EQ(word->needs_declaration, c.needs_declaration);
  }
  // delay takes one qubit and its duration.
  EXPECT_EQ(WordQubitCount(*FindGateWord("delay")), 1u);
  EXPECT_EQ(WordValueCount(*FindGateWord("delay")), 1u);
  // OpenQASM 3 measures by a statement of its own.
  EXPECT_EQ(zentrix::FindGateWord("measure"), nullptr);
}

// Every gate word of the dialect's keywords is a word the importer applies,
// but for the statements it reads itself and the words of OpenQASM 3 alone.
TEST(QASM2GateWordApplication, EveryGateKeywordOfTheDialectIsAWord) {
  for (const QASMKeyword& keyword : QASMKeywordTable) {
    if ((keyword.dialects & kQASM2Dialect) == 0 || keyword.kind < TokenBarrier || keyword.kind > TokenR) continue;
    SCOPED_TRACE(keyword.text);
    const bool statement = keyword.kind == TokenIf || keyword.kind == TokenOpaque;
    const bool openqasm3 = keyword.kind == TokenNop || keyword.kind == TokenGphase;
    EXPECT_EQ(FindGateWord(keyword.text) != nullptr, !statement && !openqasm3);
  }
}

// A word with a row appends one instruction of it: qubits in operand order,
// values in parameter order, and the gate handed back names it.
TEST(QASM2GateWordApplication, ARowWordAppendsItsRow) {
  const std::vector<double> angles = {0.7, -1.3, 2.1, 0.4};
  int appended = 0;
  for (const GateWord& word : GateWords()) {
    if (FindGateWord(word.name) != &word || word.gate == GateUnset) continue;
    SCOPED_TRACE(std::string(word.name));
    const size_t qubits = WordQubitCount(word);
    ASSERT_TRUE(qubits == 1 || qubits == 2);
    std::vector<int64_t> operands;
    for (size_t k = qubits; k > 0; --k) operands.push_back(static_cast<int64_t>(k));  // not the circuit's order
    const std::vector<double> values(angles.begin(), angles.begin() + static_cast<long>(WordValueCount(word)));

    auto circuit = testing::MakeCircuit(3);
    const std::unique_ptr<Gate> gate = ApplyGateWord(*circuit, word, operands, values);
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(circuit->instruction_list.size(), 1u);
    const Instruction& instruction = *circuit->instruction_list.front();
    EXPECT_EQ(instruction.opcode, word.gate);
    EXPECT_EQ(instruction.qubits, operands);
    EXPECT_EQ(instruction.params, values);
    EXPECT_EQ(gate->LiveInstructions().size(), 1u);
    EXPECT_EQ(gate->num_qubits, static_cast<int32_t>(qubits));
    ++appended;
  }
  EXPECT_EQ(appended, 50);
}

// The measure word takes the qubit, then the classical bit it writes.
TEST(QASM2GateWordApplication, MeasureWritesTheClassicalBitAfterTheQubit) {
  auto circuit = std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(3, "q")}, std::vector<AncillaRegisterPtr>{},
      std::vector<ClassicalRegisterPtr>{std::make_shared<ClassicalRegister>(3, "c")}, "t", 0.0);
  const int64_t operands[] = {2, 1};
  ASSERT_NE(ApplyGateWord(*circuit, *FindGateWord("measure"), operands, {}), nullptr);
  ASSERT_EQ(circuit->instruction_list.size(), 1u);
  EXPECT_EQ(circuit->instruction_list.front()->qubits, std::vector<int64_t>{2});
  EXPECT_EQ(circuit->instruction_list.front()->clbits, std::vector<int64_t>{1});
}

}  // namespace
}  // namespace zentrix::qasm2_import
