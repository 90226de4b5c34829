// Which `op=` each kind of assignment target takes.
#pragma once
#include "qasm/values/classical_type.hpp"
#include "qasm/values/operators.hpp"

namespace zentrix::qasm_execution {

// Whether `target op= value` is an assignment the reader takes for a target of
// `type`. bits tells a selection of several bits of a scalar, which takes none.
bool CompoundOperatorAllowed(qasm::BinaryOperator op, const qasm::ClassicalType& type, bool bits);

// Whether `op=` takes a value of `value`'s type for a target of `target`'s:
// an angle is scaled by integers, not by angles.
bool CompoundOperandAllowed(qasm::BinaryOperator op, const qasm::ClassicalType& target,
                            const qasm::ClassicalType& value);

// Whether any target takes `op=`: one no target takes is refused wherever it stands.
bool CompoundOperatorTakenByAnyType(qasm::BinaryOperator op);

}  // namespace zentrix::qasm_execution
