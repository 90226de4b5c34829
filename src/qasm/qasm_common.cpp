#include "qasm/qasm_common.hpp"

#include <algorithm>

#include "foundation/physical_memory.hpp"

namespace zentrix {

uint64_t QASMCommon::ProgramByteBudget() {
  static const uint64_t budget = [] {
    const uint64_t physical = PhysicalMemoryBytes();
    return physical == 0 ? kMaxProgramBytes : std::min(kMaxProgramBytes, physical / 4);
  }();
  return budget;
}

bool QASMCommon::SpendBudgetBytes(uint64_t& spent, uint64_t bytes) {
  const uint64_t budget = ProgramByteBudget();
  if (spent > budget || bytes > budget - spent) return false;
  spent += bytes;
  return true;
}

}  // namespace zentrix
