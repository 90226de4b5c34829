// One walk over statements and every block they hold, for the checks that
// look at a whole program or body before it runs.
#pragma once
#include <functional>
#include <vector>

#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_execution {

// Each statement, then the statements of its blocks (branches, loop bodies,
// cases, boxes, gate and subroutine bodies), in source order. The visitor
// returns false to stop the walk; the walk returns false when it was stopped.
// interrupt_check is asked as WalkTree asks it.
bool WalkStatements(const std::vector<qasm_syntax::StatementPtr>& statements,
                    const std::function<bool(const qasm_syntax::Statement&)>& visit,
                    const std::function<bool()>& interrupt_check = {});

}  // namespace zentrix::qasm_execution
