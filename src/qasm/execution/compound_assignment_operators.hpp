// Which `op=` each kind of assignment target takes.
#pragma once
#include "qasm/values/classical_type.hpp"
#include "qasm/values/operators.hpp"

namespace zentrix::qasm_execution {

// Whether `target op= value` is an assignment the reader takes for a target of
// `type`. bits tells a selection of several bits of a scalar, which takes none.
bool CompoundOperatorAllowed(qasm::BinaryOperator op, const qasm::ClassicalType& type, bool bits);

}  // namespace zentrix::qasm_execution
