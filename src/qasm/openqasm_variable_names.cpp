// Whether a declaration may take a name in the innermost scope level.
#include "qasm/openqasm.hpp"

namespace zentrix {

bool OpenQASM::IsVariableNameFree(const std::string& name) {
  const uint64_t length = name.size();
  for (const QASMUserGate& gate : userGates) {
    if (gate.name == name) return Fail(107, length);
  }
  for (const SubroutineDefinition& subroutine : subroutines) {
    if (subroutine.name == name) return Fail(108, length);
  }
  bool inSubroutine = false;
  for (const QASMScope& scope : scopes) inSubroutine = inSubroutine || scope.isSubroutineScope;
  if (!inSubroutine && !scopes.empty()) {
    for (const QubitRegisterEntry& entry : scopes[0].qubitRegisters) {
      if (entry.name == name) return Fail(109, length);
    }
  }
  if (scopes.empty()) return true;
  const uint64_t innermost = scopes.size() - 1;
  const auto declaredHere = [&](const std::string& candidate) {
    for (const auto& variable : scopes[innermost].variables) {
      if (variable->name == candidate) return true;
    }
    return false;
  };
  if (declaredHere(name)) return Fail(2, length);
  // x___0 would stand for the register of a variable x of level 0.
  const std::string suffix = "___" + std::to_string(innermost);
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
      declaredHere(name.substr(0, name.size() - suffix.size()))) {
    return Fail(2, length);
  }
  return true;
}

}  // namespace zentrix
