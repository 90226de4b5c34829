// Blocks of fixed gates on two or three qubits (the Toffoli family, a program's own
// gates) handed to an engine as the one matrix their bodies make.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <vector>

#include "backend/block_unitary.hpp"
#include "backend_test_support.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;
using testing::PrepareForRun;

Instruction& LastBlock(QuantumCircuit& circuit) { return *circuit.instruction_list.back(); }

// The permutation of the 8 basis states (bit j: the block's qubit j) a gate makes,
// with a sign of -1 where `negated` holds.
std::vector<std::complex<double>> PermutationMatrix(const std::function<size_t(size_t)>& image,
                                                    const std::function<bool(size_t)>& negated) {
  std::vector<std::complex<double>> columns(64, 0.0);
  for (size_t i = 0; i < 8; ++i) columns[i * 8 + image(i)] = negated(i) ? -1.0 : 1.0;
  return columns;
}

struct FamilyCase {
  const char* name;
  std::function<void(QuantumCircuit&)> append;
  std::vector<std::complex<double>> matrix;
};

std::vector<FamilyCase> ToffoliFamily() {
  const auto none = [](size_t) { return false; };
  return {
      {"ccx", [](QuantumCircuit& c) { ccx(c, 4, 0, 2, ""); },
       PermutationMatrix([](size_t i) { return (i & 3) == 3 ? i ^ 4 : i; }, none)},
      {"ccz", [](QuantumCircuit& c) { ccz(c, 4, 0, 2, ""); },
       PermutationMatrix([](size_t i) { return i; }, [](size_t i) { return i == 7; })},
      {"cswap", [](QuantumCircuit& c) { cswap(c, 4, 0, 2, ""); },
       PermutationMatrix([](size_t i) { return (i & 1) && ((i >> 1) & 1) != ((i >> 2) & 1) ? i ^ 6 : i; }, none)},
  };
}

TEST(BlockUnitary, ToffoliFamilyReachesTheEngineAsItsMatrixInOneStep) {
  for (const bool inDouble : {true, false}) {
    for (const FamilyCase& c : ToffoliFamily()) {
      SCOPED_TRACE(std::string(c.name) + (inDouble ? " double" : " float"));
      auto [holder, engine] = MakeRecordingHolder(5, 0, inDouble);
      engine->takes_block_matrix = true;
      auto circuit = MakeTestCircuit(5, 0);
      c.append(*circuit);
      PrepareForRun(*circuit, 1);
      holder->ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, 0);

      const std::string call = inDouble ? "BlockMatrixDouble([4 0 2])" : "BlockMatrixFloat([4 0 2])";
      EXPECT_EQ(engine->calls, (std::vector<std::string>{call, "RestoreQubitOrder()"}));
      ASSERT_EQ(engine->last_block.size(), c.matrix.size());
      // The body's h gates keep the matrix of the precision the circuit was made in.
      for (size_t k = 0; k < c.matrix.size(); ++k) {
        EXPECT_NEAR(std::abs(engine->last_block[k] - c.matrix[k]), 0.0, 1e-6) << k;
      }
      // Every gate of the body took the times of the one step.
      const Instruction& block = LastBlock(*circuit);
      EXPECT_GT(block.start_time, 0);
      for (const InstructionPtr& gate : block.nested) {
        EXPECT_EQ(gate->start_time, block.start_time);
        EXPECT_EQ(gate->end_time, block.end_time);
      }
    }
  }
}

TEST(BlockUnitary, GateByGateWhereTheOneStepDoesNotApply) {
  struct Case {
    const char* name;
    bool engine_takes;
    bool loud;
    std::function<void(Instruction&)> change;
  };
  const auto keep = [](Instruction&) {};
  const Case cases[] = {
      {"an engine without the step", false, false, keep},
      {"progress lines naming each gate", true, true, keep},
      {"a conditioned body gate", true, false,
       [](Instruction& b) {
         ClassicalCondition& condition = (*b.nested.begin())->condition;
         condition.is_set = true;
         condition.clbit = 0;
         condition.value = 1;
       }},
      {"a body gate on another qubit", true, false, [](Instruction& b) { (*b.nested.begin())->qubits = {1}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [holder, engine] = MakeRecordingHolder(5, 1);
    engine->takes_block_matrix = c.engine_takes;
    if (c.loud) testing::MakeLoud(*holder);
    auto circuit = MakeTestCircuit(5, 1);
    ccx(*circuit, 4, 0, 2, "");
    c.change(LastBlock(*circuit));
    PrepareForRun(*circuit, 1);
    circuit->asynchronous_run = !c.loud;
    {
      testing::PrintCapture capture;
      holder->ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, 0);
    }
    EXPECT_TRUE(engine->CallsStartingWith("BlockMatrix").empty());
    // The body's gates carry their own times, the block none.
    EXPECT_EQ(LastBlock(*circuit).start_time, 0);
    // The body's fifteen gates, the conditioned one skipped.
    const bool conditioned = (*LastBlock(*circuit).nested.begin())->condition.is_set;
    EXPECT_EQ(engine->calls.size() - 1, conditioned ? 14u : 15u);
  }
}

TEST(BlockUnitary, KeptUnitaryIsFoundAgainOnlyForTheSameBody) {
  auto circuit = MakeTestCircuit(5, 0);
  ccx(*circuit, 4, 0, 2, "");
  ccx(*circuit, 1, 3, 0, "");
  ccz(*circuit, 4, 0, 2, "");
  auto at = circuit->instruction_list.begin();
  Instruction& first = **at++;
  Instruction& second = **at++;
  Instruction& third = **at;
  BlockUnitaryCache cache;
  const ComplexMatrixDouble toffoli = *cache.FindDouble(first);
  // The same gates on other qubits: the same matrix.
  EXPECT_EQ(*cache.FindDouble(second), toffoli);
  EXPECT_NE(*cache.FindDouble(third), toffoli);
  // A body gate's own matrix is part of what is compared: an h turned into x.
  Instruction changed = first;
  Instruction& hadamard = **changed.nested.begin();
  ASSERT_EQ(hadamard.opcode, GateH);
  hadamard.SetMatrix(ComplexMatrixDouble{{0, 1}, {1, 0}});
  EXPECT_NE(*cache.FindDouble(changed), toffoli);
  EXPECT_EQ(*cache.FindDouble(first), toffoli);
  // Blocks of one qubit or of more than three are left to their gates.
  circuit->pauli({0}, "X");
  EXPECT_EQ(cache.FindDouble(LastBlock(*circuit)), nullptr);
  mcx(*circuit, {0, 1, 2}, 3);
  EXPECT_EQ(cache.FindDouble(LastBlock(*circuit)), nullptr);
}

}  // namespace
}  // namespace zentrix
