#pragma once
#include <cstddef>
#include <vector>

#include "foundation/gates.hpp"

namespace zentrix {

// The turning of parameterised instructions into numeric ones once their names
// have values (Instruction::ResolveParameters, defined with this table).

// How many values the resolution of `opcode` reads from an instruction's
// params: the gate's angles, plus the unit index of a delay and the control
// count and sign of the multi-controlled steps. 0 for opcodes it leaves as they are.
size_t ResolutionValueCount(Gates opcode);

// The values of the numeric kind that `params` (at least ResolutionValueCount
// of them) of `opcode` resolve to, in double precision; `params` themselves for
// an opcode the resolution leaves as it is.
std::vector<double> ResolvedValues(Gates opcode, const std::vector<double>& params);

}  // namespace zentrix
