// The subroutine calls a statement makes whenever it runs, read from its
// expressions before it runs: so that the work of a call counts ahead
// wherever the call stands, not only as a statement of its own.
#pragma once
#include <vector>

#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_execution {

struct ProgramDefinitions;

// The subroutines called, one entry a call, by the expressions the statement
// evaluates each time it runs: an assignment's target and value (its value
// only where the target cannot select nothing), an initialiser, an if's or a
// while's condition, a for loop's iterable, a switch's subject, a gate call's
// modifiers, arguments and operands, a return's value, a print's arguments,
// calls among a call's arguments included. Not its blocks, nor the right
// operand of && and ||, which the left may decide, nor what the run passes
// over (durations, types, case labels).
void AppendCertainCalls(const qasm_syntax::Statement& statement, const ProgramDefinitions& definitions,
                        std::vector<const qasm_syntax::SubroutineDefinition*>& called);

}  // namespace zentrix::qasm_execution
