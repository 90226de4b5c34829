#include "qasm/user_gate_expansion.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {
namespace {

// A call with several faults; each row mends the faults a dialect checks first,
// so the code names the first fault left in that dialect's order.
struct OrderCase {
  const char* what;
  bool known, parameters_match, uniform, qubits_match, fits_budget;
  const void* expanding;  // the gate already being expanded, if any
  int32_t qasm2_code;
  int32_t qasm3_code;
};

TEST(UserGateExpansion, EachDialectReportsTheFirstFaultInItsOrder) {
  using namespace qasm_code;
  const int gate = 0;
  const int other = 0;
  const OrderCase cases[] = {
      // OpenQASM 3 refuses an unknown gate before evaluating the arguments, outside the routine.
      {"every fault", false, false, false, false, false, nullptr, kUserGateNotFound, kParameterListMismatch},
      {"known", true, false, false, false, false, nullptr, kParameterListMismatch, kParameterListMismatch},
      // OpenQASM 2 has no broadcast of a user gate: the qubit count comes first.
      {"parameters", true, true, false, false, false, nullptr, kNumberOutOfRange, kBroadcastSizeNotUniform},
      {"and broadcast", true, true, true, false, false, nullptr, kNumberOutOfRange, kNumberOutOfRange},
      // Only OpenQASM 2 has a budget step, asked of the outermost call.
      {"over budget", true, true, true, true, false, nullptr, kNumberOutOfRange, 0},
      {"recursive", true, true, true, true, false, &gate, kRecursiveGateNotSupported, kRecursiveGateNotSupported},
      {"nested", true, true, true, true, false, &other, 0, 0},
      {"sound", true, true, true, true, true, nullptr, 0, 0},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ExpansionCall call{&gate, c.known, 1, c.parameters_match ? 1u : 2u, 2, c.qubits_match ? 2u : 3u,
                             c.uniform, false};
    for (const ExpansionDialect* dialect : {&kQasm2Expansion, &kQasm3Expansion}) {
      ExpansionStack stack;
      std::optional<ExpansionStack::Entry> outer;
      if (c.expanding != nullptr) outer.emplace(stack, c.expanding);
      const ExpansionDecision decision = DecideExpansion(*dialect, call, stack, [&] { return c.fits_budget; });
      const int32_t expected = dialect == &kQasm2Expansion ? c.qasm2_code : c.qasm3_code;
      EXPECT_EQ(decision.refusal, expected);
      EXPECT_EQ(decision.Expands(), expected == 0);
    }
  }
}

// The budget is paid once, by the outermost call, and only once the call is otherwise sound.
TEST(UserGateExpansion, BudgetIsPaidByTheOutermostSoundCallOnly) {
  const int gate = 0;
  const int outer_gate = 0;
  int paid = 0;
  const auto pay = [&] {
    paid += 1;
    return true;
  };
  ExpansionStack stack;
  ExpansionCall call{&gate, true, 0, 0, 1, 1, true, false};
  EXPECT_TRUE(DecideExpansion(kQasm2Expansion, call, stack, pay).Expands());
  EXPECT_EQ(paid, 1);
  {
    const ExpansionStack::Entry entry(stack, &outer_gate);
    EXPECT_TRUE(DecideExpansion(kQasm2Expansion, call, stack, pay).Expands());
    EXPECT_EQ(paid, 1);
  }
  EXPECT_TRUE(stack.Empty());
  call.qubits_given = 2;
  EXPECT_EQ(DecideExpansion(kQasm2Expansion, call, stack, pay).refusal, qasm_code::kNumberOutOfRange);
  EXPECT_EQ(paid, 1);
  EXPECT_TRUE(DecideExpansion(kQasm3Expansion, call, stack, pay).refusal != 0);
  EXPECT_EQ(paid, 1);
}

// OpenQASM 2 bounds the chain of nested expansions; an empty body ends a call
// before that bound is checked. OpenQASM 3's nesting is bounded by its statements.
TEST(UserGateExpansion, NestingBoundAndEmptyBodies) {
  std::vector<int> chain(kQasm2Expansion.max_depth + 1);
  ExpansionStack stack;
  std::vector<std::unique_ptr<ExpansionStack::Entry>> entries;
  for (std::size_t k = 0; k < kQasm2Expansion.max_depth; ++k) {
    entries.push_back(std::make_unique<ExpansionStack::Entry>(stack, &chain[k]));
  }
  ExpansionCall call{&chain.back(), true, 0, 0, 1, 1, true, false};
  EXPECT_EQ(DecideExpansion(kQasm2Expansion, call, stack).refusal, qasm_code::kRecursiveGateNotSupported);
  EXPECT_TRUE(DecideExpansion(kQasm3Expansion, call, stack).Expands());
  call.body_empty = true;
  const ExpansionDecision empty = DecideExpansion(kQasm2Expansion, call, stack);
  EXPECT_EQ(empty.refusal, 0);
  EXPECT_TRUE(empty.body_skipped);
  EXPECT_TRUE(DecideExpansion(kQasm3Expansion, call, stack).Expands());
  while (!entries.empty()) entries.pop_back();
  EXPECT_EQ(stack.Depth(), 0u);
}

}  // namespace
}  // namespace zentrix
