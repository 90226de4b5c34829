/*
 * Refuses a non-finite gate argument as number out of range at its span; finite values pass.
 */
#include "qasm/execution/finite_gate_argument.hpp"

#include <cmath>

namespace zentrix::qasm_execution {

std::optional<Diagnostic> RefuseNonFiniteArgument(double value, SourceSpan at) {
  if (std::isfinite(value)) return std::nullopt;
  return Fail(code::kNumberOutOfRange, at);
}

}  // namespace zentrix::qasm_execution
