#include "transforms/layout_optimizer.hpp"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "circuit/circuit_constructors.hpp"
#include "circuit/circuit_copy.hpp"
#include "circuit/circuit_statistics.hpp"
#include "circuit/instruction.hpp"
#include "circuit/run_preparation.hpp"
#include "engine/engine_test_support.hpp"

namespace zentrix {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using Layout = std::vector<int64_t>;
using Costs = std::pair<int64_t, int64_t>;

std::unique_ptr<QuantumCircuit> Circuit(uint64_t qubits) { return MakeCircuitFromCounts(qubits, qubits, "nn", 0.0); }

// A composite block on `qubits` whose body the caller fills.
Instruction& AppendBlock(QuantumCircuit& circuit, std::vector<int64_t> qubits) {
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  block->qubits = std::move(qubits);
  circuit.instruction_list.push_back(block);
  return *block;
}

// Qubit lists of a list's instructions, depth first, blocks before their bodies.
void CollectQubits(const InstructionList& list, std::vector<std::vector<int64_t>>& out) {
  for (const InstructionPtr& instruction : list) {
    out.push_back(instruction->qubits);
    CollectQubits(instruction->nested, out);
  }
}

std::vector<std::vector<int64_t>> QubitsOf(const QuantumCircuit& circuit) {
  std::vector<std::vector<int64_t>> out;
  CollectQubits(circuit.instruction_list, out);
  return out;
}

// Optimises quietly, returning the costs; the report goes to `report` when given.
Costs Optimize(QuantumCircuit& circuit, std::string* report = nullptr) {
  CaptureStdout();
  const Costs costs = OptimizeForNearestNeighbor(circuit);
  const std::string text = GetCapturedStdout();
  if (report != nullptr) *report = text;
  return costs;
}

TEST(LayoutOptimizer, ReportOfOneNeighbouringPair) {
  auto circuit = Circuit(2);
  circuit->AppendCX(0, 1, circuit->instruction_list, "");
  std::string report;
  EXPECT_EQ(Optimize(*circuit, &report), Costs(1, 1));
  // Without an interpreter the printed matrix joins standard output between the two cost texts.
  EXPECT_EQ(report,
            "OptimizeForNearestNeighbor Initial cost: 1"
            "Final Adjacency Matrix\n{"
            " {      +1        +1  },\n"
            " {      +0        +1  },\n"
            "}\n"
            " Final cost: 1\n");
  EXPECT_EQ(circuit->final_layout, Layout({0, 1}));
  EXPECT_EQ(QubitsOf(*circuit), (std::vector<std::vector<int64_t>>{{0, 1}}));
}

TEST(LayoutOptimizer, WithoutTwoQubitInstructionsNothingMoves) {
  auto circuit = Circuit(3);
  circuit->AppendH(2, circuit->instruction_list, "");
  // A block's own two qubits are no interaction; only its body counts.
  Instruction& block = AppendBlock(*circuit, {0, 2});
  circuit->AppendH(0, block.nested, "");
  circuit->AppendX(2, block.nested, "");
  const auto before = QubitsOf(*circuit);
  std::string report;
  EXPECT_EQ(Optimize(*circuit, &report), Costs(0, 0));
  EXPECT_EQ(report,
            "OptimizeForNearestNeighbor Initial cost: 0"
            "Final Adjacency Matrix\n{"
            " {      +0        +1        +2  },\n"
            "}\n"
            " Final cost: 0\n");
  EXPECT_EQ(QubitsOf(*circuit), before);
  EXPECT_EQ(circuit->final_layout, Layout({0, 1, 2}));
}

TEST(LayoutOptimizer, DistantPairMovesTogether) {
  auto circuit = Circuit(3);
  circuit->AppendCX(0, 2, circuit->instruction_list, "");
  std::string report;
  EXPECT_EQ(Optimize(*circuit, &report), Costs(2, 1));
  // Qubit 0 now sits at column 1 beside qubit 2; the label row names the qubit of each column.
  EXPECT_NE(report.find("{ {      +0        +1        +1  },\n {      +1        +0        +2  },\n}\n"),
            std::string::npos);
  EXPECT_EQ(circuit->final_layout, Layout({1, 0, 2}));
  EXPECT_EQ(circuit->optimized_layout, Layout({1, 0, 2}));
  EXPECT_EQ(QubitsOf(*circuit), (std::vector<std::vector<int64_t>>{{1, 2}}));
}

TEST(LayoutOptimizer, BlocksAreRenumberedInsideAndTheirPairsCount) {
  // Toffoli-like block on 0, 1, 3 of four qubits: its cx gates interact, the block does not.
  auto circuit = Circuit(4);
  Instruction& block = AppendBlock(*circuit, {0, 1, 3});
  circuit->AppendCX(1, 3, block.nested, "");
  circuit->AppendT(3, block.nested, "");
  circuit->AppendCX(0, 3, block.nested, "");
  circuit->AppendCX(3, 0, circuit->instruction_list, "");  // the same pair in the other order adds up
  const Costs costs = Optimize(*circuit);
  // Pairs (0,3) twice and (1,3) once: 2*3 + 2 = 8 at the start.
  EXPECT_EQ(costs.first, 8);
  EXPECT_LT(costs.second, costs.first);
  const Layout& l = circuit->final_layout;
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(QubitsOf(*circuit),
            (std::vector<std::vector<int64_t>>{{l[0], l[1], l[3]}, {l[1], l[3]}, {l[3]}, {l[0], l[3]}, {l[3], l[0]}}));
  EXPECT_EQ(costs.second, 2 * std::abs(l[0] - l[3]) + std::abs(l[1] - l[3]));
}

TEST(LayoutOptimizer, OnlyThePrefixBeforeTheFirstMeasurementIsRenumbered) {
  auto circuit = Circuit(3);
  circuit->AppendCX(0, 2, circuit->instruction_list, "");
  Instruction& block = AppendBlock(*circuit, {0, 1});  // a block holding a reset ends the prefix
  circuit->AppendCX(0, 1, block.nested, "");
  block.nested.push_back(std::make_shared<Instruction>());
  block.nested.back()->opcode = GateReset;
  block.nested.back()->qubits = {1};
  circuit->AppendCX(1, 2, circuit->instruction_list, "");
  circuit->measure(0, 0);
  const auto before = QubitsOf(*circuit);
  // Only cx(0,2) counts: the pairs from the boundary on are neither costed nor moved.
  EXPECT_EQ(Optimize(*circuit), Costs(2, 1));
  auto expected = before;
  expected[0] = {1, 2};
  EXPECT_EQ(QubitsOf(*circuit), expected);
}

TEST(LayoutOptimizer, SecondCallComposesTheLayouts) {
  auto circuit = Circuit(3);
  circuit->AppendCX(0, 2, circuit->instruction_list, "");
  const Costs first = Optimize(*circuit);
  const auto after_first = QubitsOf(*circuit);
  EXPECT_EQ(Optimize(*circuit), Costs(first.second, first.second));
  EXPECT_EQ(QubitsOf(*circuit), after_first);
  EXPECT_EQ(circuit->optimized_layout, Layout({1, 0, 2}));

  // A second call that does move: the stored layout takes each original qubit to its final index.
  auto chain = Circuit(4);
  chain->AppendCX(0, 3, chain->instruction_list, "");
  Optimize(*chain);
  const Layout l1 = chain->optimized_layout;
  chain->AppendCX(static_cast<uint64_t>(l1[1]), static_cast<uint64_t>(l1[3]), chain->instruction_list, "");
  chain->AppendCX(static_cast<uint64_t>(l1[1]), static_cast<uint64_t>(l1[3]), chain->instruction_list, "");
  Optimize(*chain);
  const Layout& l = chain->optimized_layout;
  EXPECT_EQ(chain->final_layout, l);
  EXPECT_EQ(QubitsOf(*chain), (std::vector<std::vector<int64_t>>{{l[0], l[3]}, {l[1], l[3]}, {l[1], l[3]}}));
  EXPECT_NE(l, l1);
}

TEST(LayoutOptimizer, QubitOutsideTheCircuitChangesNothing) {
  auto circuit = Circuit(3);
  circuit->AppendCX(0, 2, circuit->instruction_list, "");
  Instruction& block = AppendBlock(*circuit, {0});
  block.nested.push_back(std::make_shared<Instruction>());
  block.nested.back()->qubits = {0, 3};
  const auto before = QubitsOf(*circuit);
  std::string report;
  EXPECT_EQ(Optimize(*circuit, &report), Costs(-1, -1));
  EXPECT_EQ(report, "");
  EXPECT_EQ(QubitsOf(*circuit), before);
  EXPECT_TRUE(circuit->final_layout.empty());
  EXPECT_TRUE(circuit->optimized_layout.empty());
}

TEST(LayoutOptimizer, EveryRunStartsFromTheOptimizedLayoutUnlessItGivesOne) {
  auto circuit = Circuit(3);
  circuit->AppendCX(0, 2, circuit->instruction_list, "");
  EXPECT_EQ(LayoutForRun(*circuit, {}), Layout());
  circuit->final_layout = {2, 1, 0};
  EXPECT_EQ(LayoutForRun(*circuit, {}), Layout({2, 1, 0}));  // no optimiser layout: kept as it is
  Optimize(*circuit);
  circuit->final_layout.clear();  // as a run's measurement boundary leaves it
  EXPECT_EQ(LayoutForRun(*circuit, {}), Layout({1, 0, 2}));
  EXPECT_EQ(LayoutForRun(*circuit, {0, 2, 1}), Layout({0, 2, 1}));

  EXPECT_EQ(CopyCircuit(*circuit, "")->optimized_layout, Layout({1, 0, 2}));
  EXPECT_TRUE(CopyCircuitEmptyLike(*circuit, "")->optimized_layout.empty());

  // Clearing the instructions drops the renumbering they stood in.
  circuit->final_layout = circuit->optimized_layout;
  ClearCircuit(*circuit);
  EXPECT_TRUE(circuit->optimized_layout.empty());
  EXPECT_TRUE(circuit->final_layout.empty());
  EXPECT_EQ(LayoutForRun(*circuit, {}), Layout());
}

// Random gates on scattered pairs, a composite block among them.
void AppendRandomGates(QuantumCircuit& circuit, std::mt19937& rng, int count) {
  const uint64_t n = static_cast<uint64_t>(circuit.total_qubits);
  std::uniform_int_distribution<uint64_t> qubit(0, n - 1);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  const auto pair = [&] {
    const uint64_t a = qubit(rng);
    return std::make_pair(a, (a + 1 + qubit(rng) % (n - 1)) % n);
  };
  for (int k = 0; k < count; ++k) {
    const auto [a, b] = pair();
    switch (k % 5) {
      case 0:
        circuit.AppendH(a, circuit.instruction_list, "");
        break;
      case 1:
        circuit.AppendRY(a, circuit.instruction_list, "", angle(rng));
        break;
      case 2:
        circuit.AppendCX(a, b, circuit.instruction_list, "");
        break;
      case 3:
        circuit.AppendCRY(a, b, circuit.instruction_list, "", angle(rng));
        break;
      default: {
        Instruction& block = AppendBlock(circuit, {static_cast<int64_t>(a), static_cast<int64_t>(b)});
        circuit.AppendRX(b, block.nested, "", angle(rng));
        circuit.AppendCX(b, a, block.nested, "");
      }
    }
  }
}

template <class Apply1, class Apply2>
void Walk(const InstructionList& list, const Apply1& one, const Apply2& two) {
  for (const InstructionPtr& instruction : list) {
    const Instruction& in = *instruction;
    if (in.IsComposite()) {
      Walk(in.nested, one, two);
    } else if (in.qubits.size() == 1) {
      one(Eigen::Matrix2cd(in.matrix), static_cast<size_t>(in.qubits[0]));
    } else if (in.qubits.size() == 2) {
      two(Eigen::Matrix4cd(in.matrix), in.opcode, static_cast<size_t>(in.qubits[0]), static_cast<size_t>(in.qubits[1]));
    }
  }
}

std::vector<size_t> Positions(const Layout& layout) { return std::vector<size_t>(layout.begin(), layout.end()); }

// The optimised circuit on the CPU engine as a run drives it, twice: the layout
// a run starts with is applied at the end of the pass (no measurement) or by
// the return to circuit order at the measurement boundary; either way the state
// is the original circuit's.
TEST(LayoutOptimizer, OptimizedCircuitLeavesTheEngineInTheOriginalState) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 4; ++trial) {
    auto original = Circuit(6);
    AppendRandomGates(*original, rng, 30);
    testing::DenseState reference(6);
    Walk(
        original->instruction_list, [&](const Eigen::Matrix2cd& m, size_t q) { reference.Apply(m, q); },
        [&](const Eigen::Matrix4cd& m, Gates, size_t a, size_t b) { reference.Apply(m, a, b); });

    auto optimized = CopyCircuit(*original, "");
    const Costs costs = Optimize(*optimized);
    ASSERT_LT(costs.second, costs.first);
    const auto run_without_layout = [&] {
      auto engine = testing::MakeEngine<double>(6);
      Walk(
          optimized->instruction_list,
          [&](const Eigen::Matrix2cd& m, size_t q) { testing::ApplyOneQubit(*engine, m, q); },
          [&](const Eigen::Matrix4cd& m, Gates kind, size_t a, size_t b) {
            testing::ApplyTwoQubit(*engine, m, kind, a, b);
          });
      return engine->GetStatevector();
    };
    ASSERT_GT(testing::MaxDistance(run_without_layout(), reference.amplitudes()), 1e-3);  // the check can fail
    for (bool at_boundary : {false, true}) {
      for (int run = 0; run < 2; ++run) {
        optimized->final_layout = LayoutForRun(*optimized, {});
        auto engine = testing::MakeEngine<double>(6);
        engine->QubitRemapVector = Positions(optimized->final_layout);
        Walk(
            optimized->instruction_list,
            [&](const Eigen::Matrix2cd& m, size_t q) { testing::ApplyOneQubit(*engine, m, q); },
            [&](const Eigen::Matrix4cd& m, Gates kind, size_t a, size_t b) {
              testing::ApplyTwoQubit(*engine, m, kind, a, b);
            });
        if (at_boundary) {
          engine->RestoreQubitOrder();
        } else {
          engine->RemapQubits(Positions(optimized->final_layout));
          engine->QubitRemapVector.clear();
        }
        optimized->final_layout.clear();
        EXPECT_LT(testing::MaxDistance(engine->GetStatevector(), reference.amplitudes()), 1e-6)
            << "trial " << trial << (at_boundary ? " at the boundary" : " at the end") << ", run " << run;
      }
    }
  }
}

}  // namespace
}  // namespace zentrix
