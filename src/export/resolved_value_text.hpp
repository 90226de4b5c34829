#pragma once
#include <string>
#include <vector>

#include "export/instruction_qasm_text.hpp"

namespace zentrix {

struct Instruction;

// Whether the instruction still holds names and its kind resolves them into the
// values of another kind, linearly, by numbers that follow them: a step of a
// multi-controlled synthesis (its angles, then the control count and the
// word's sign), or a delay (its duration, then its unit).
bool IsUnboundLinearResolution(const Instruction& instruction);

// The values of the kind such an instruction resolves to, as expressions of its
// names: the angles of the step's cp, cu1 or cu gate ("t/2", "-t/4"), a delay's
// nanoseconds ("t*1000"); numbers as FormatAngleAsPi, each name as
// parameter_name writes it. An empty list when a following number is none.
std::vector<std::string> ResolvedValueTexts(const Instruction& instruction, const ParameterNameMap& parameter_name);

}  // namespace zentrix
