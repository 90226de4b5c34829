// The initial value of an array declared with an expression (not a brace list).
#pragma once
#include "qasm/execution/checked.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/statement.hpp"
#include "qasm/values/classical_value.hpp"

namespace zentrix::qasm_execution {

// `expression` as the initial value of an array of `type`: an array of the
// same shape, or a bit[n] giving n elements. A scalar is a wrong data type, an
// element picked out of an array a size mismatch, and the bits of a scalar or
// an index into a slice are refused as slicing the reader does not support.
Checked<qasm::ClassicalValue> ArrayInitialValue(ExecutionContext& context, const qasm_syntax::Expression& expression,
                                                const qasm::ClassicalType& type);

}  // namespace zentrix::qasm_execution
