/*
 * Empties a scope level, freeing each variable's elements before dropping its tables.
 */
#include "qasm/qasm_scope.hpp"

namespace zentrix {

void QASMScope::Release() {
  qubitRegisters.Clear();
  for (auto& variable : variables) {
    if (variable) variable->Reset();
  }
  variables.Clear();
}

}  // namespace zentrix
