// Which subroutines a statement calls, and which of them may not come back to
// their caller: what follows a call of one is not certain to run, so no count
// of certain work reaches past it.
#pragma once
#include <unordered_set>
#include <vector>

#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_execution {

struct ProgramDefinitions;

// The subroutines the statement's own expressions call, and the one a call in
// gate form (`f q;`) names; not those its blocks call.
void AppendCalledSubroutines(const qasm_syntax::Statement& statement, const ProgramDefinitions& definitions,
                             std::vector<const qasm_syntax::SubroutineDefinition*>& called);

// The subroutines called, one entry a call, by the expressions the statement
// evaluates each time it runs: an assignment's target and value (its value
// only where the target cannot select nothing), an initialiser, an if's or a
// while's condition, a for loop's iterable, a switch's subject, a gate call's
// modifiers, arguments and operands, a return's value, a print's arguments,
// calls among a call's arguments included. Not its blocks, nor the right
// operand of && and ||, which the left may decide, nor what the run passes
// over (durations, types, case labels). So the work of a call counts ahead
// wherever the call stands, not only as a statement of its own.
void AppendCertainCalls(const qasm_syntax::Statement& statement, const ProgramDefinitions& definitions,
                        std::vector<const qasm_syntax::SubroutineDefinition*>& called);

// The subroutines whose body holds, at any depth, `end` (which ends the
// program from inside the call) or a call of such a subroutine. A while loop
// in a body ends, or the program never does: it makes no call one that may
// not return.
std::unordered_set<const qasm_syntax::SubroutineDefinition*> SubroutinesThatMayNotReturn(
    const ProgramDefinitions& definitions);

}  // namespace zentrix::qasm_execution
