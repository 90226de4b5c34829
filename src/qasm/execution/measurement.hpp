// Measurements as the circuit keeps them: the measured qubits and the
// circuit bits of the global bit register they are written to.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/expression.hpp"

namespace zentrix::qasm_execution {

// How the measurement was written, which names the code of a count mismatch:
// measure q -> c (E58), or c = measure q and bit[n] c = measure q (E49; E18
// where c[i] selects one bit).
enum class MeasureForm : uint8_t { Arrow, Assignment };

// qubits measured into the bits the target names (a register, an element or
// a selection of it), one bit per qubit, handed to the circuit side when one
// is attached. False when the circuit holds no bits for the target (an int,
// a float, an array, ...): nothing is appended, and the caller refuses the
// measurement rather than drop its collapse.
Checked<bool> MeasureIntoTarget(ExecutionContext& context, std::span<const int64_t> qubits,
                                const qasm_syntax::Expression& target, MeasureForm form, SourceSpan span);
// measure q -> target: the target is a bit variable (E28) naming as many
// bits as qubits are measured (E58), wherever its bits live.
Checked<bool> CheckArrowTargetWidth(ExecutionContext& context, size_t qubits, const qasm_syntax::Expression& target,
                                    SourceSpan span);
// The same for a whole register by its name.
Checked<bool> MeasureIntoRegister(ExecutionContext& context, std::span<const int64_t> qubits,
                                  const std::string& name, MeasureForm form, SourceSpan span);

}  // namespace zentrix::qasm_execution
