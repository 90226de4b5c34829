// A target that a statement reads and writes (x[f()] += 1 reads x[f()], then
// writes it) names one place: its indices are evaluated once.
#pragma once
#include "qasm/execution/checked.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/expression.hpp"

namespace zentrix::qasm_execution {

struct PinnedTarget {
  // The target to read and write: the statement's own, or `pinned`.
  const qasm_syntax::Expression* target = nullptr;
  qasm_syntax::ExpressionPtr pinned;
};

// Where an index of the target calls a subroutine or measures, every index is
// evaluated now and the target is rebuilt with their values as literals, so
// the call or the measurement happens once; otherwise the target itself.
Checked<PinnedTarget> PinTarget(ExecutionContext& context, const qasm_syntax::Expression& target);

}  // namespace zentrix::qasm_execution
