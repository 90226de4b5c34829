#pragma once
#include <string>
#include <vector>

#include "export/instruction_qasm_text.hpp"

namespace zentrix {

struct Instruction;

// Whether the instruction is a step of a multi-controlled synthesis still
// holding names: its angles, then the control count and the word's sign.
bool IsUnboundControlledStep(const Instruction& instruction);

// The angles of the cp, cu1 or cu gate such a step stands for, as expressions
// of its names ("t/2", "-t/4"; numbers as FormatAngleAsPi), each name as
// parameter_name writes it. An empty list when the count or sign is no number.
std::vector<std::string> ControlledStepTexts(const Instruction& step, const ParameterNameMap& parameter_name);

}  // namespace zentrix
