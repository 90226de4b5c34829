/*
 * Charges bytes to a running total against the program byte budget.
 */
#include "qasm/qasm_common.hpp"

namespace zentrix {

bool QASMCommon::SpendBudgetBytes(uint64_t& spent, uint64_t bytes) {
  const uint64_t budget = ProgramByteBudget();
  // Testing spent first keeps budget - spent from wrapping below zero.
  if (spent > budget || bytes > budget - spent) return false;
  spent += bytes;
  return true;
}

}  // namespace zentrix
