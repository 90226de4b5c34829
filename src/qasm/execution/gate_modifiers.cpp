/*
 * Folds the modifiers written before a gate call into one ModifierTotals, and lists which controls
 * are negated. TotalModifiers adds the control and inv counts, both sums and multiplies the pow
 * counts with saturation, and keeps only the first refusal a program gate would raise.
 * NegatedControls turns each ctrl(n) or negctrl(n) into n flags, in written order.
 */
#include "qasm/execution/gate_modifiers.hpp"

#include "qasm/openqasm_error_codes.hpp"

namespace zentrix::qasm_execution {

namespace {

bool IsControl(qasm_syntax::ModifierKind kind) {
  return kind == qasm_syntax::ModifierKind::Ctrl || kind == qasm_syntax::ModifierKind::Negctrl;
}

}  // namespace

ModifierTotals TotalModifiers(std::span<const WrittenModifier> modifiers) {
  ModifierTotals totals;
  // Keeps the first refusal only; 0 means none, so a later modifier never overwrites a code
  // already set.
  const auto refuse = [&](int32_t code) {
    if (totals.program_gate_refusal == 0) totals.program_gate_refusal = code;
  };
  for (const WrittenModifier& modifier : modifiers) {
    // A negative count adds nothing to the totals; control and pow kinds still refuse it below,
    // but inv takes it as zero without refusing.
    const uint64_t count = modifier.count < 0 ? 0 : static_cast<uint64_t>(modifier.count);
    if (IsControl(modifier.kind)) {
      if (modifier.count < 1) refuse(qasm_code::kNonNegativeIntegerExpected);
      totals.controls = SaturatingSum(totals.controls, count);
      ++totals.control_modifiers;
    } else if (modifier.kind == qasm_syntax::ModifierKind::Inv) {
      totals.inv = SaturatingSum(totals.inv, count);
      ++totals.inv_modifiers;
    } else {
      if (modifier.count < 0) refuse(qasm_code::kNonNegativeIntegerExpected);
      totals.pow_sum = SaturatingSum(totals.pow_sum, count);
      totals.pow_product = SaturatingProduct(totals.pow_product, count);
      totals.pow_written = true;
      ++totals.pow_modifiers;
      // Checked after each pow, so pow(4096) then pow(4097) refuses once the product, 16781312,
      // passes 2^24.
      if (totals.pow_product > kMaxProgramGateRepeats) refuse(qasm_code::kNumberOutOfRange);
    }
  }
  return totals;
}

std::vector<bool> NegatedControls(std::span<const WrittenModifier> modifiers) {
  std::vector<bool> negated;
  for (const WrittenModifier& modifier : modifiers) {
    if (!IsControl(modifier.kind) || modifier.count < 1) continue;
    negated.insert(negated.end(), static_cast<size_t>(modifier.count),
                   modifier.kind == qasm_syntax::ModifierKind::Negctrl);
  }
  return negated;
}

}  // namespace zentrix::qasm_execution
