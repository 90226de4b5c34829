// A run without a quantum side stops where it first reads a measured value.
// The global registers declared after that point still belong to the
// program's circuit: they are declared here, so that the run learns every
// register the shots' circuits must hold.
#pragma once
#include <cstddef>
#include <vector>

#include "qasm/execution/execution_context.hpp"

namespace zentrix::qasm_execution {

// Declares the global qubit and bit registers and the constants (which
// registers may be sized by) among statements[from...]; everything else is
// passed over. A declaration that cannot be made is left to the shots to report.
void DeclareRegistersPastMeasuredRead(ExecutionContext& context,
                                      const std::vector<qasm_syntax::StatementPtr>& statements, size_t from);

}  // namespace zentrix::qasm_execution
