// A user gate's formal parameters bound to a call's values while its body is
// applied, in a gate scope of the context that evaluates its parameters.
#pragma once
#include <span>

#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm2_import {

// A context that reads expressions as OpenQASM 2 does.
qasm_execution::ExecutionContext Qasm2ValueContext();

// Position for position, for as long as it lives: a name written twice takes
// the value at its last position, and one whose last position the call leaves
// without a value stays unbound. A formal named like a constant ("pi") does
// not hide the constant.
class FormalParameterScope {
 public:
  FormalParameterScope(qasm_execution::ExecutionContext& context, std::span<const qasm_syntax::Name> names,
                       std::span<const double> values);

 private:
  qasm_execution::ScopeGuard scope_;
};

}  // namespace zentrix::qasm2_import
