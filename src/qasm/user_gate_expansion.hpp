// The one routine both QASM dialects expand a call of a user-defined gate by:
// the call is checked against the definition in the order of its dialect,
// and the gate is marked as being expanded for as long as its body runs.
// Walking the body stays with each dialect: both walk the one syntax tree, the
// OpenQASM 2 importer's walk (qasm2/) with its gate words, the executor
// (execution/) with OpenQASM 3's scopes and values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zentrix {

// One step a call of a user gate passes before its body runs.
enum class ExpansionStep : uint8_t {
  GateKnown,         // defined, and its definition reached
  ParameterCount,    // as many parameters as the definition declares
  BroadcastUniform,  // every operand of one qubit or of a common size
  QubitCount,        // as many qubit operands as the definition declares
  Budget,            // the outermost call pays for its whole expansion up front
  EmptyBody,         // a body without statements ends the expansion here
  NotRecursive,      // not being expanded already, nor deeper than the bound
};

// The code a call refused at a step reports; the same in both dialects.
int32_t ExpansionRefusalCode(ExpansionStep step);

// What differs between the dialects: the steps and their order (tests pin the
// code each order gives), and the bound on nested expansions (0: the nesting
// is bounded elsewhere).
struct ExpansionDialect {
  std::span<const ExpansionStep> steps;
  std::size_t max_depth = 0;
};

extern const ExpansionDialect kQasm2Expansion;
extern const ExpansionDialect kQasm3Expansion;

// What is known of one call when its steps are taken.
struct ExpansionCall {
  const void* gate = nullptr;  // the definition: its identity on the stack
  bool gate_known = true;
  std::size_t parameters_given = 0;
  std::size_t parameters_declared = 0;
  std::size_t qubits_given = 0;
  std::size_t qubits_declared = 0;
  bool broadcast_uniform = true;
  bool body_empty = false;
};

// The user gates being expanded, outermost first.
class ExpansionStack {
 public:
  // The gate stays on the stack for as long as its entry lives.
  class Entry {
   public:
    Entry(ExpansionStack& stack, const void* gate) : stack_(stack) { stack_.gates_.push_back(gate); }
    ~Entry() { stack_.gates_.pop_back(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    ExpansionStack& stack_;
  };

  bool Contains(const void* gate) const;
  bool Empty() const { return gates_.empty(); }
  std::size_t Depth() const { return gates_.size(); }
  void Clear() { gates_.clear(); }

 private:
  std::vector<const void*> gates_;
};

// The verdict on a call: expand its body, end without running it, or refuse it with a code.
struct ExpansionDecision {
  int32_t refusal = 0;
  bool body_skipped = false;
  bool Expands() const { return refusal == 0 && !body_skipped; }
};

// Takes the dialect's steps in order; pay_budget() is asked at the budget step
// of an outermost call and answers whether the whole expansion fits.
template <typename PayBudget>
ExpansionDecision DecideExpansion(const ExpansionDialect& dialect, const ExpansionCall& call,
                                  const ExpansionStack& stack, PayBudget&& pay_budget);

bool PassesExpansionStep(ExpansionStep step, const ExpansionDialect& dialect, const ExpansionCall& call,
                         const ExpansionStack& stack);

template <typename PayBudget>
ExpansionDecision DecideExpansion(const ExpansionDialect& dialect, const ExpansionCall& call,
                                  const ExpansionStack& stack, PayBudget&& pay_budget) {
  for (const ExpansionStep step : dialect.steps) {
    if (step == ExpansionStep::EmptyBody && call.body_empty) return {0, true};
    const bool passes = step == ExpansionStep::Budget ? !stack.Empty() || pay_budget()
                                                      : PassesExpansionStep(step, dialect, call, stack);
    if (!passes) return {ExpansionRefusalCode(step), false};
  }
  return {};
}

// A dialect without a budget step.
inline ExpansionDecision DecideExpansion(const ExpansionDialect& dialect, const ExpansionCall& call,
                                         const ExpansionStack& stack) {
  return DecideExpansion(dialect, call, stack, [] { return true; });
}

}  // namespace zentrix
