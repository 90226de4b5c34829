// Blocks of fixed gates on two or three qubits (the Toffoli family, a program's own
// gates) handed to an engine as the one matrix their bodies make.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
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

// The kept unitary of a block met on its own, null when it is not one the engine takes.
const ComplexMatrixDouble* LoneUnitary(BlockUnitaryCache& cache, const Instruction& block) {
  InstructionList alone;
  alone.push_back(std::make_shared<Instruction>(block));
  return cache.Find(alone.begin(), alone.end(), 1, true).unitary;
}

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

// A one-qubit matrix on bit `bit` of the 8 basis states of a block, as a Kronecker product.
ComplexMatrixDouble OnBit(const ComplexMatrixDouble& gate, int bit) {
  const ComplexMatrixDouble one = ComplexMatrixDouble::Identity(2, 2);
  ComplexMatrixDouble product = ComplexMatrixDouble::Identity(1, 1);
  for (int b = 2; b >= 0; --b) {
    const ComplexMatrixDouble& factor = b == bit ? gate : one;
    ComplexMatrixDouble next(product.rows() * 2, product.cols() * 2);
    for (Eigen::Index r = 0; r < product.rows(); ++r) {
      for (Eigen::Index c = 0; c < product.cols(); ++c) next.block(2 * r, 2 * c, 2, 2) = product(r, c) * factor;
    }
    product = next;
  }
  return product;
}

ComplexMatrixDouble ToffoliOnBits() {
  const std::vector<std::complex<double>> columns = ToffoliFamily()[0].matrix;
  return Eigen::Map<const ComplexMatrixDouble>(columns.data(), 8, 8);
}

const std::complex<double> kI{0.0, 1.0};
const ComplexMatrixDouble kS{{1, 0}, {0, kI}};
const ComplexMatrixDouble kZ{{1, 0}, {0, -1}};
const ComplexMatrixDouble kH = ComplexMatrixDouble{{1, 1}, {1, -1}} / std::sqrt(2.0);

void ExpectBlockMatrix(const testing::RecordingEngine& engine, const ComplexMatrixDouble& expected) {
  ASSERT_EQ(engine.last_block.size(), 64u);
  const Eigen::Map<const ComplexMatrixDouble> got(engine.last_block.data(), 8, 8);
  // The toffoli's body keeps h matrices made in single precision.
  EXPECT_LT((got - expected).cwiseAbs().maxCoeff(), 1e-6) << got;
}

TEST(BlockUnitary, GatesAndBlocksAfterABlockOnItsQubitsJoinItsOneStep) {
  // ccx; s; ccx; z; h; h on the block's qubits 4, 0, 2 (bits 0, 1, 2 of its matrix), then a
  // gate elsewhere.
  const ComplexMatrixDouble toffoli = ToffoliOnBits();
  const ComplexMatrixDouble expected =
      OnBit(kH, 1) * OnBit(kH, 0) * OnBit(kZ, 2) * toffoli * OnBit(kS, 2) * toffoli;
  for (const bool inDouble : {true, false}) {
    SCOPED_TRACE(inDouble ? "double" : "float");
    auto [holder, engine] = MakeRecordingHolder(5, 0, inDouble);
    engine->takes_block_matrix = true;
    auto circuit = MakeTestCircuit(5, 0);
    ccx(*circuit, 4, 0, 2, "");
    circuit->s(2);
    ccx(*circuit, 4, 0, 2, "");
    circuit->z(2);
    circuit->h(4);
    circuit->h(0);
    circuit->x(1);
    PrepareForRun(*circuit, 1);
    // A second pass finds the kept run again.
    for (int pass = 0; pass < 2; ++pass) {
      engine->calls.clear();
      holder->ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, 0);
      const std::string call = inDouble ? "BlockMatrixDouble([4 0 2])" : "BlockMatrixFloat([4 0 2])";
      EXPECT_EQ(engine->calls, (std::vector<std::string>{call, "ApplyX(1)", "RestoreQubitOrder()"}));
      ExpectBlockMatrix(*engine, expected);
    }
    // Every instruction taken in, and every gate of its body, took the times of the one step.
    const Instruction& first = **circuit->instruction_list.begin();
    EXPECT_GT(first.start_time, 0);
    auto at = circuit->instruction_list.begin();
    for (int k = 0; k < 6; ++k, ++at) {
      EXPECT_EQ((*at)->start_time, first.start_time);
      EXPECT_EQ((*at)->end_time, first.end_time);
      for (const InstructionPtr& gate : (*at)->nested) EXPECT_EQ(gate->start_time, first.start_time);
    }
  }
}

TEST(BlockUnitary, BlockPhasesAreScalarsOnTheRunsMatrixAndTellKeptRunsApart) {
  const ComplexMatrixDouble toffoli = ToffoliOnBits();
  struct Case {
    const char* name;
    double first_phase;
    double second_phase;
  };
  // The same two blocks met again with other phases, or none, must not find a kept run.
  const Case cases[] = {{"no phase", 0.0, 0.0},
                        {"a phase on the first", 0.37, 0.0},
                        {"on both", 0.37, -2.0},
                        {"on the second", 0.0, -2.0},
                        {"the first again", 0.37, 0.0}};
  BlockUnitaryCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto circuit = MakeTestCircuit(5, 1);
    ccx(*circuit, 4, 0, 2, "");
    circuit->instruction_list.back()->global_phase = c.first_phase;
    circuit->s(2);
    ccx(*circuit, 0, 4, 2, "");
    circuit->instruction_list.back()->global_phase = c.second_phase;
    circuit->measure(2, 0);
    const InstructionList& list = circuit->instruction_list;
    const BlockUnitaryCache::Run run = cache.Find(list.begin(), list.end(), 256, true);
    ASSERT_EQ(run.instructions, 3);
    const ComplexMatrixDouble expected =
        std::polar(1.0, c.first_phase + c.second_phase) * toffoli * OnBit(kS, 2) * toffoli;
    EXPECT_LT((*run.unitary - expected).cwiseAbs().maxCoeff(), 1e-6);
    EXPECT_LT((run.unitary_float->cast<std::complex<double>>() - expected).cwiseAbs().maxCoeff(), 1e-6);
  }
}

TEST(BlockUnitary, WhatEndsTheRunAfterABlock) {
  // ccx; s; <the case's instruction>; z: the run holds ccx and s; what follows runs on its own.
  struct Case {
    const char* name;
    std::function<void(QuantumCircuit&)> append;
    std::vector<std::string> after;
    int64_t end_instruction;
  };
  const Case cases[] = {
      {"a condition",
       [](QuantumCircuit& c) {
         c.x(2);
         ClassicalCondition& condition = c.instruction_list.back()->condition;
         condition.is_set = true;
         condition.clbit = 0;
         condition.value = 0;
       },
       {"ApplyX(2)", "OneQubitDouble(2x2,2)"}, 0},
      {"a gate on another qubit", [](QuantumCircuit& c) { c.x(1); }, {"ApplyX(1)", "OneQubitDouble(2x2,2)"}, 0},
      {"a measurement", [](QuantumCircuit& c) { c.measure(2, 0); },
       {"Measurequbits([2],[0])", "OneQubitDouble(2x2,2)"}, 0},
      // An incremental run that stops after the s.
      {"the limit", [](QuantumCircuit& c) { c.x(2); }, {}, 2},
  };
  const ComplexMatrixDouble expected = OnBit(kS, 2) * ToffoliOnBits();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [holder, engine] = MakeRecordingHolder(5, 1);
    engine->takes_block_matrix = true;
    auto circuit = MakeTestCircuit(5, 1);
    ccx(*circuit, 4, 0, 2, "");
    circuit->s(2);
    c.append(*circuit);
    circuit->z(2);
    PrepareForRun(*circuit, 1);
    holder->ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, c.end_instruction);
    ASSERT_EQ(engine->CallsStartingWith("BlockMatrix"), std::vector<std::string>{"BlockMatrixDouble([4 0 2])"});
    ExpectBlockMatrix(*engine, expected);
    // The calls after the one step, the engine's settling of its qubit order left out.
    std::vector<std::string> after(engine->calls.begin() + 1, engine->calls.end());
    std::erase(after, "RestoreQubitOrder()");
    EXPECT_EQ(after, c.after);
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
  const ComplexMatrixDouble toffoli = *LoneUnitary(cache, first);
  // The same gates on other qubits: the same matrix.
  EXPECT_EQ(*LoneUnitary(cache, second), toffoli);
  EXPECT_NE(*LoneUnitary(cache, third), toffoli);
  // A body gate's own matrix is part of what is compared: an h turned into x.
  Instruction changed = first;
  Instruction& hadamard = **changed.nested.begin();
  ASSERT_EQ(hadamard.opcode, GateH);
  hadamard.SetMatrix(ComplexMatrixDouble{{0, 1}, {1, 0}});
  EXPECT_NE(*LoneUnitary(cache, changed), toffoli);
  EXPECT_EQ(*LoneUnitary(cache, first), toffoli);
  // Blocks of one qubit or of more than three are left to their gates.
  circuit->pauli({0}, "X");
  EXPECT_EQ(LoneUnitary(cache, LastBlock(*circuit)), nullptr);
  mcx(*circuit, {0, 1, 2}, 3);
  EXPECT_EQ(LoneUnitary(cache, LastBlock(*circuit)), nullptr);
}

TEST(BlockUnitary, KeptRunIsFoundAgainOnlyWithTheSameGatesAfterTheBlock) {
  // The same toffoli met before a measurement, then with gates after it: each a run of its own.
  const ComplexMatrixDouble toffoli = ToffoliOnBits();
  struct Case {
    const char* name;
    std::function<void(QuantumCircuit&)> after;
    int64_t instructions;
    ComplexMatrixDouble expected;
  };
  const Case cases[] = {
      {"alone", [](QuantumCircuit&) {}, 1, toffoli},
      {"s", [](QuantumCircuit& c) { c.s(2); }, 2, OnBit(kS, 2) * toffoli},
      {"s, z",
       [](QuantumCircuit& c) {
         c.s(2);
         c.z(2);
       },
       3, OnBit(kZ, 2) * OnBit(kS, 2) * toffoli},
      {"h", [](QuantumCircuit& c) { c.h(4); }, 2, OnBit(kH, 0) * toffoli},
      {"h again", [](QuantumCircuit& c) { c.h(4); }, 2, OnBit(kH, 0) * toffoli},
      // A gate's own matrix is compared: an h whose matrix became z's.
      {"h made z",
       [](QuantumCircuit& c) {
         c.h(4);
         c.instruction_list.back()->SetMatrix(kZ);
       },
       2, OnBit(kZ, 0) * toffoli},
  };
  BlockUnitaryCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto circuit = MakeTestCircuit(5, 1);
    ccx(*circuit, 4, 0, 2, "");
    c.after(*circuit);
    circuit->measure(2, 0);
    const InstructionList& list = circuit->instruction_list;
    const BlockUnitaryCache::Run run = cache.Find(list.begin(), list.end(), 256, true);
    EXPECT_EQ(run.instructions, c.instructions);
    ASSERT_NE(run.unitary, nullptr);
    // The toffoli's body keeps h matrices made in single precision.
    EXPECT_LT((*run.unitary - c.expected).cwiseAbs().maxCoeff(), 1e-6);
  }
}

}  // namespace
}  // namespace zentrix
