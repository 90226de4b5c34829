// Faults a program holds wherever they stand, found by one walk over the tree:
// a fault in a branch never taken or a subroutine never called is refused as
// it would be if a run reached it, at the statement's own place.
#pragma once
#include <functional>

#include "qasm/execution/checked.hpp"
#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_execution {

// break or continue outside a loop, a switch without a case or with a case
// after its default, a subroutine parameter declared again at the top of its
// body, a measurement without a bit to keep its outcome.
Checked<bool> CheckProgramStatements(const qasm_syntax::SyntaxTree& tree,
                                     const std::function<bool()>& interrupt_check = {});

}  // namespace zentrix::qasm_execution
