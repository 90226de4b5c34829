// A gate's argument (an angle, a phase, a part of a matrix entry) that is not
// finite leaves no state a run could draw from. Classical floats may hold NaN
// and infinities; such a value is refused where it becomes a gate's argument,
// the same way in both dialects.
#pragma once
#include <optional>

#include "qasm/execution/checked.hpp"

namespace zentrix::qasm_execution {

// Nothing for a finite value; else the refusal placed at `at`: E23, as a float
// that is not finite is refused where an angle or a duration is due.
std::optional<Diagnostic> RefuseNonFiniteArgument(double value, SourceSpan at);

}  // namespace zentrix::qasm_execution
