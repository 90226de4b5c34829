// Which subroutines may not come back to their caller: what follows a call of
// one is not certain to run, so no count of certain work reaches past it.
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

// The subroutines whose body holds, at any depth, `end` (which ends the
// program from inside the call) or a call of such a subroutine. A while loop
// in a body ends, or the program never does: it makes no call one that may
// not return.
std::unordered_set<const qasm_syntax::SubroutineDefinition*> SubroutinesThatMayNotReturn(
    const ProgramDefinitions& definitions);

}  // namespace zentrix::qasm_execution
