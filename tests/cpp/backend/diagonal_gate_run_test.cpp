// Runs of diagonal two-qubit gates: which gates qualify, and the nearest-first order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "backend/diagonal_gate_run.hpp"

namespace zentrix {
namespace {

Instruction TwoQubitGate(const ComplexMatrixDouble& matrix) {
  Instruction gate;
  gate.opcode = GateCp;
  gate.qubits = {0, 3};
  gate.SetMatrix(matrix);
  return gate;
}

TEST(DiagonalGateRun, OnlyUnconditionedDiagonalMatrixGatesOnTwoQubitsQualify) {
  ComplexMatrixDouble diagonal = ComplexMatrixDouble::Identity(4, 4);
  diagonal(3, 3) = std::polar(1.0, 0.7);
  ComplexMatrixDouble cx = ComplexMatrixDouble::Zero(4, 4);
  cx(0, 0) = cx(1, 1) = cx(2, 3) = cx(3, 2) = 1.0;
  ComplexMatrixDouble almost = diagonal;
  almost(0, 3) = 1e-300;

  EXPECT_TRUE(IsDiagonalTwoQubitGate(TwoQubitGate(diagonal), true));
  EXPECT_TRUE(IsDiagonalTwoQubitGate(TwoQubitGate(diagonal), false));
  EXPECT_FALSE(IsDiagonalTwoQubitGate(TwoQubitGate(cx), true));
  EXPECT_FALSE(IsDiagonalTwoQubitGate(TwoQubitGate(almost), true));

  Instruction conditioned = TwoQubitGate(diagonal);
  conditioned.condition.is_set = true;
  EXPECT_FALSE(IsDiagonalTwoQubitGate(conditioned, true));

  Instruction block = TwoQubitGate(diagonal);
  block.opcode = GateComposite;
  EXPECT_FALSE(IsDiagonalTwoQubitGate(block, true));

  Instruction oneQubit;
  oneQubit.opcode = GateP;
  oneQubit.qubits = {2};
  oneQubit.SetMatrix(ComplexMatrixDouble(ComplexMatrixDouble::Identity(2, 2)));
  EXPECT_FALSE(IsDiagonalTwoQubitGate(oneQubit, true));
}

// A chain of qubits where a gate moves its second qubit next to its first, as a
// distant gate on a matrix product state does; returns the neighbour exchanges.
struct Chain {
  explicit Chain(size_t n) : order(n) {
    for (size_t q = 0; q < n; ++q) order[q] = q;
  }
  size_t Position(size_t qubit) const {
    return static_cast<size_t>(std::find(order.begin(), order.end(), qubit) - order.begin());
  }
  size_t Distance(std::pair<size_t, size_t> gate) const {
    const size_t a = Position(gate.first), b = Position(gate.second);
    return a > b ? a - b : b - a;
  }
  size_t Apply(std::pair<size_t, size_t> gate) {
    const size_t exchanges = Distance(gate) - 1;
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(Position(gate.second)));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(Position(gate.first)) + 1, gate.second);
    return exchanges;
  }
  std::vector<size_t> order;
};

TEST(DiagonalGateRun, NearestPairFirstWithTiesInCircuitOrder) {
  const std::vector<std::pair<size_t, size_t>> gates = {{0, 5}, {0, 1}, {2, 4}, {3, 4}, {1, 2}};
  Chain chain(6);
  std::vector<size_t> applied;
  ApplyNearestFirst(
      gates.size(), [&](size_t g) { return chain.Distance(gates[g]); },
      [&](size_t g) {
        applied.push_back(g);
        chain.Apply(gates[g]);
      });
  // Distances 5,1,2,1,1 -> gate 1 (tie with 3 and 4, earliest); then 3 and 4 stay at 1.
  EXPECT_EQ(applied, (std::vector<size_t>{1, 3, 4, 2, 0}));
}

TEST(DiagonalGateRun, AFanOfGatesWalksTheChainOnce) {
  // One qubit meeting every other in an order the chain does not hold, as in an inverse QFT.
  const size_t n = 16;
  std::vector<std::pair<size_t, size_t>> gates;
  for (size_t k = 0; k < n - 1; ++k) gates.push_back({(k * 7) % (n - 1), n - 1});
  Chain inOrder(n), nearest(n);
  size_t inOrderExchanges = 0, nearestExchanges = 0;
  for (const auto& gate : gates) inOrderExchanges += inOrder.Apply(gate);
  ApplyNearestFirst(
      gates.size(), [&](size_t g) { return nearest.Distance(gates[g]); },
      [&](size_t g) { nearestExchanges += nearest.Apply(gates[g]); });
  EXPECT_LE(nearestExchanges, n);
  EXPECT_GT(inOrderExchanges, 3 * nearestExchanges);
}

}  // namespace
}  // namespace zentrix
