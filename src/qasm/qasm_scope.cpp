#include "qasm/qasm_scope.hpp"

namespace zentrix {

void QASMScope::Release() {
  qubitRegisters.clear();
  for (auto& variable : variables) {
    if (variable) variable->Reset();
  }
  variables.clear();
}

}  // namespace zentrix
