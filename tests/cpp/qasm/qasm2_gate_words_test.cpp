// The OpenQASM 2 reader's gate words: the gate each word appends and the counts
// it reads, checked against the gate table and against the OpenQASM 3 words.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "circuit/gate.hpp"
#include "gates/gate_kinds.hpp"
#include "circuit/gate_method_test_support.hpp"
#include "circuit/instruction.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm2_gate_words.hpp"
#include "qasm/qasm_token.hpp"

namespace zentrix {
namespace {

// Both readers apply the same gate for a word, with the same operand and value counts.
TEST(QASM2GateWords, AgreeWithTheOpenQASM3Words) {
  int compared = 0;
  for (int32_t kind = TokenBarrier; kind <= TokenR; ++kind) {
    const QASM2GateWord* word = FindQASM2GateWord(kind);
    const GateWord* word3 = FindGateWord(QASMKeywordText(kind));
    if (word == nullptr || word3 == nullptr) continue;
    SCOPED_TRACE(kind);
    ++compared;
    if (word->call == nullptr) {
      EXPECT_EQ(word->gate, word3->gate);
    } else {
      EXPECT_EQ(word3->gate, GateUnset);
      EXPECT_EQ(WordGate(*word3).call, word->call);
    }
    if (word3->route == GateRoute::OnEachQubit) {
      EXPECT_EQ(word->application, QASM2Application::Broadcast);
    }
    if (word3->route == GateRoute::Operands) {
      EXPECT_EQ(word->application, QASM2Application::Fixed);
      const size_t operands = WordQubitCount(*word3);
      const size_t values = WordValueCount(*word3);
      EXPECT_EQ(static_cast<size_t>(word->qubit_count()), operands);
      EXPECT_EQ(static_cast<size_t>(word->param_count()), values);
    }
  }
  EXPECT_EQ(compared, 57);  // every word but measure, a statement of its own in OpenQASM 3
}

// A word without a call appends one instruction of its row: qubits in operand
// order, values in parameter order, and the gate handed back names it.
TEST(QASM2GateWords, ARowWordAppendsItsRow) {
  const std::vector<double> angles = {0.7, -1.3, 2.1, 0.4};
  int appended = 0;
  for (int32_t kind = TokenBarrier; kind <= TokenR; ++kind) {
    const QASM2GateWord* word = FindQASM2GateWord(kind);
    if (word == nullptr || word->call != nullptr) continue;
    SCOPED_TRACE(kind);
    ASSERT_NE(word->gate, GateUnset);
    EXPECT_EQ(word->name(), GateQasmName(word->gate));
    const int32_t qubits = word->qubit_count();
    ASSERT_TRUE(qubits == 1 || qubits == 2);
    std::vector<int64_t> operands;
    for (int32_t k = qubits; k > 0; --k) operands.push_back(k);  // not the circuit's order
    const std::vector<double> values(angles.begin(), angles.begin() + word->param_count());

    auto circuit = testing::MakeCircuit(3);
    const std::unique_ptr<Gate> gate = AppendQASM2GateWord(*circuit, *word, operands, values);
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(circuit->instruction_list.size(), 1u);
    const Instruction& instruction = *circuit->instruction_list.front();
    EXPECT_EQ(instruction.opcode, word->gate);
    EXPECT_EQ(instruction.qubits, operands);
    EXPECT_EQ(instruction.params, values);
    EXPECT_EQ(gate->LiveInstructions().size(), 1u);
    EXPECT_EQ(gate->num_qubits, qubits);
    ++appended;
  }
  EXPECT_EQ(appended, 47);
}

}  // namespace
}  // namespace zentrix
