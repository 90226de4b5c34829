// What the modifiers written before a gate ask of it in all, summed in one
// place for the built-in gates and the program's own alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_execution {

// One modifier with its evaluated count.
struct WrittenModifier {
  qasm_syntax::ModifierKind kind;
  int64_t count = 1;  // pow(k): k; ctrl(n), negctrl(n): n
};

struct ModifierTotals {
  uint64_t controls = 0;     // ctrl and negctrl counts summed (saturating)
  uint64_t inv = 0;          // inv modifiers written
  uint64_t pow_sum = 0;      // pow counts summed (saturating)
  uint64_t pow_product = 1;  // pow counts multiplied (saturating)
  bool pow_written = false;
  size_t control_modifiers = 0;  // modifiers written of control kind
  size_t inv_modifiers = 0;
  size_t pow_modifiers = 0;
  // The first count a call of a program's gate refuses: a control count
  // below 1 or a negative power (E12), or repetitions past
  // kMaxProgramGateRepeats (E23); 0 when there is none.
  int32_t program_gate_refusal = 0;

  bool Inverted() const { return inv % 2 == 1; }
  // How many kinds of modifier (control, inv, pow) are written.
  size_t KindsWritten() const { return (control_modifiers != 0) + (inv_modifiers != 0) + (pow_modifiers != 0); }
};

inline constexpr uint64_t kMaxProgramGateRepeats = uint64_t{1} << 24;

// Counts of gates and repetitions stop at the largest value: a count that
// large fails on the program's budget anyway.
inline constexpr uint64_t kSaturatedCount = std::numeric_limits<uint64_t>::max();
inline uint64_t SaturatingSum(uint64_t a, uint64_t b) { return a > kSaturatedCount - b ? kSaturatedCount : a + b; }
inline uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  return b != 0 && a > kSaturatedCount / b ? kSaturatedCount : a * b;
}

// The totals of a call's modifiers, outermost first.
ModifierTotals TotalModifiers(std::span<const WrittenModifier> modifiers);

// The controls in order, true for a negated one; only once the caller has
// checked that their count fits its operands.
std::vector<bool> NegatedControls(std::span<const WrittenModifier> modifiers);

}  // namespace zentrix::qasm_execution
