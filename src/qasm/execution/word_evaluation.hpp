// Expressions of machine-word integers computed on their words: names of int
// or uint variables at the machine width, integer literals, and the binary
// operators the operator table computes on two such words (WordComputation).
// A loop's conditions and counters mostly are such expressions; computed
// here, they make no value between their operators.
#pragma once
#include <optional>

#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/expression.hpp"
#include "qasm/values/machine_word.hpp"

namespace zentrix::qasm_execution {

// The expression's word, as Evaluate would give its value; none where any part
// of it is of another kind or shape, or fails (nothing here acts, so Evaluate
// then runs it as if this had not been tried, and reports the failure).
std::optional<qasm::MachineWord> EvaluateWord(ExecutionContext& context, const qasm_syntax::Expression& expression);

}  // namespace zentrix::qasm_execution
