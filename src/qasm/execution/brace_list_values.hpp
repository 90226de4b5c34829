// A brace list on the right of an assignment, read as a value of the target's type.
#pragma once
#include "qasm/execution/checked.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/statement.hpp"
#include "qasm/values/classical_value.hpp"

namespace zentrix::qasm_execution {

// `list` as a value of `type`: an array of the same shape, or bit[n] from n
// bits listed from bit 0 up. A count that does not match the target is a
// size mismatch; a list for any other type is a wrong data type.
Checked<qasm::ClassicalValue> ListValueFor(ExecutionContext& context, const qasm_syntax::Expression& list,
                                           const qasm::ClassicalType& type);

}  // namespace zentrix::qasm_execution
