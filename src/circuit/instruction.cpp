#include "circuit/instruction.hpp"

#include "foundation/run_settings.hpp"

namespace zentrix {

Instruction::Instruction() : double_precision(DoublePrecisionEnabled.load()) {}

}  // namespace zentrix
