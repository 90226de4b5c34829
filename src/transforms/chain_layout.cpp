/*
 * Chooses a starting qubit order along the chain from the pairs of gates that commute with each
 * other. StartingChainFor collects those pairs. NearerChainOrder scores a reverse Cuthill-McKee
 * order from every start qubit with ComputeLayoutCost and keeps the cheapest. It then applies
 * candidate single-qubit moves from GenerateLayoutCandidates until none are returned. An order is
 * kept only when its cost is strictly below that of the identity order.
 */
#include "transforms/chain_layout.hpp"

#include <algorithm>

#include "circuit/instruction.hpp"
#include "circuit/run_preparation.hpp"
#include "gates/gate_kinds.hpp"
#include "transforms/layout_search.hpp"

namespace zentrix {

namespace {

// Breadth first from `start`, each qubit's unvisited partners taken fewest partners
// first, every part of a disconnected graph in turn; reversed at the end.
LayoutPermutation ReverseCuthillMcKee(const LayoutProblem& problem, int32_t start) {
  const auto n = static_cast<size_t>(problem.num_qubits);
  auto degree = [&](int32_t q) { return problem.partners[static_cast<size_t>(q)].size(); };
  std::vector<bool> seen(n, false);
  LayoutPermutation order;
  order.reserve(n);
  std::vector<int32_t> next;
  for (size_t root = 0; order.size() < n; ++root) {
    // Pass 0 starts at `start`; pass r then tries qubit r-1, skipping seen qubits, so each further
    // disconnected part begins at its lowest-numbered unseen qubit.
    const auto first = static_cast<int32_t>(root == 0 ? static_cast<size_t>(start) : root - 1);
    if (seen[static_cast<size_t>(first)]) continue;
    seen[static_cast<size_t>(first)] = true;
    order.push_back(first);
    // order itself serves as the breadth-first queue: k walks the entries appended so far,
    // including those added inside this loop.
    for (size_t k = order.size() - 1; k < order.size(); ++k) {
      next.clear();
      for (const InteractionPartner& partner : problem.partners[static_cast<size_t>(order[k])]) {
        if (!seen[static_cast<size_t>(partner.qubit)]) next.push_back(partner.qubit);
      }
      // Stable sorting keeps partner-list order among qubits of equal degree, so the result is
      // deterministic.
      std::stable_sort(next.begin(), next.end(), [&](int32_t a, int32_t b) { return degree(a) < degree(b); });
      for (const int32_t q : next) {
        seen[static_cast<size_t>(q)] = true;
        order.push_back(q);
      }
    }
  }
  std::reverse(order.begin(), order.end());
  return order;
}

}  // namespace

std::vector<size_t> NearerChainOrder(int32_t numQubits, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  if (numQubits < 3 || numQubits > kMaxChainLayoutQubits || pairs.empty()) return {};
  const LayoutProblem problem = BuildLayoutProblem(numQubits, pairs);
  const int64_t identityCost = ComputeLayoutCost(problem, IdentityLayout(numQubits));
  LayoutPermutation best;
  int64_t bestCost = identityCost;
  for (int32_t start = 0; start < numQubits; ++start) {
    LayoutPermutation order = ReverseCuthillMcKee(problem, start);
    const int64_t cost = ComputeLayoutCost(problem, order);
    // best.empty() takes the first order even when it is not cheaper than identity, so the descent
    // always starts from an RCM order.
    if (cost < bestCost || best.empty()) {
      best = std::move(order);
      bestCost = cost;
    }
  }
  // Steepest descent: the cheapest single move while one lowers the cost.
  for (;;) {
    const std::vector<LayoutMove> moves = GenerateLayoutCandidates(problem, best, bestCost);
    if (moves.empty()) break;
    detail::MoveLayoutColumn(best, moves.front().from_column, moves.front().to_column);
    bestCost = moves.front().cost;
  }
  // A tie with the identity cost also returns empty, keeping the written order.
  if (bestCost >= identityCost) return {};
  return {best.begin(), best.end()};
}

StartingChain StartingChainFor(const QuantumCircuit& circuit,
                               const std::function<bool(const Instruction&)>& commutingPair) {
  const int64_t numQubits = circuit.total_qubits;
  if (numQubits < 3 || numQubits > kMaxChainLayoutQubits) return {};
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const InstructionPtr& instruction : circuit.instruction_list) {
    if (IsMeasuringInstruction(*instruction)) break;
    if (instruction->opcode == GateBarrier || instruction->opcode == GateBarrierAlt) continue;
    if (instruction->qubits.size() < 2 && !instruction->IsComposite()) continue;
    // Any composite, or any gate on two or more qubits, that commutingPair refuses or that is not
    // on exactly two qubits gives up the whole layout.
    if (!commutingPair(*instruction) || instruction->qubits.size() != 2) return {};
    const int64_t a = instruction->qubits[0];
    const int64_t b = instruction->qubits[1];
    if (a < 0 || b < 0 || a >= numQubits || b >= numQubits) return {};
    pairs.emplace_back(static_cast<int32_t>(a), static_cast<int32_t>(b));
  }
  StartingChain start;
  start.order = NearerChainOrder(static_cast<int32_t>(numQubits), pairs);
  if (start.order.empty()) return start;
  for (const auto& [a, b] : pairs) start.pairs.emplace_back(static_cast<size_t>(a), static_cast<size_t>(b));
  return start;
}

}  // namespace zentrix
