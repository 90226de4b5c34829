// Name lookups over the scope stack and the element reads of bit variables.
#include <stdexcept>

#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

}  // namespace

bool OpenQASM::IsSubroutineName(const std::string& name) const {
  for (const SubroutineDefinition& subroutine : subroutines) {
    if (subroutine.name == name) return true;
  }
  return false;
}

bool OpenQASM::IsNameDeclared(const std::string& name) const { return FindQubitRegisterSize(name) >= 0; }

int64_t OpenQASM::FindQubitRegisterSize(const std::string& name) const {
  for (auto level = scopes.rbegin(); level != scopes.rend(); ++level) {
    for (const QubitRegisterEntry& entry : level->qubitRegisters) {
      if (entry.name == name) return entry.size;
    }
  }
  return -1;
}

QASMVariable* OpenQASM::LookupVariable(const std::string& name) const {
  if (scopes.empty()) return nullptr;
  bool boundary = false;
  for (auto level = scopes.rbegin(); level != scopes.rend(); ++level) {
    for (const auto& variable : level->variables) {
      if (variable->name == name) return variable.get();
    }
    if (level->isSubroutineScope) {
      boundary = true;
      break;
    }
  }
  if (!boundary) return nullptr;
  // Across a subroutine boundary only the global constants are visible.
  for (const auto& variable : scopes.front().variables) {
    if (variable->isConst && variable->name == name) return variable.get();
  }
  return nullptr;
}

QASMVariable* OpenQASM::FindScopedVariable(const std::string& name) const {
  for (auto level = scopes.rbegin(); level != scopes.rend(); ++level) {
    for (const auto& variable : level->variables) {
      if (variable->name == name) return variable.get();
    }
  }
  for (size_t k = scopes.size(); k-- > 0;) {
    const std::string suffix = "___" + std::to_string(k);
    if (!name.ends_with(suffix)) continue;
    const std::string base = name.substr(0, name.size() - suffix.size());
    for (const auto& variable : scopes[k].variables) {
      if (variable->name == base) return variable.get();
    }
  }
  return nullptr;
}

QASMVariable* OpenQASM::FindRegisterOwner(const std::string& registerName) const {
  if (scopes.empty()) return nullptr;
  for (const auto& variable : scopes.front().variables) {
    if (variable->name == registerName) return variable.get();
  }
  for (size_t k = 1; k < scopes.size(); ++k) {
    const std::string suffix = "___" + std::to_string(k);
    if (!registerName.ends_with(suffix)) continue;
    const std::string base = registerName.substr(0, registerName.size() - suffix.size());
    for (const auto& variable : scopes[k].variables) {
      if (variable->name == base) return variable.get();
    }
  }
  return nullptr;
}

bool OpenQASM::ValidateNewIdentifier(const std::string& name, bool letStatement, bool allLevels) {
  (void)letStatement;  // the let statement's flag changes nothing
  bool used = false;
  for (const QASMUserGate& gate : userGates) used = used || gate.name == name;
  used = used || IsSubroutineName(name) || IsNameDeclared(name);
  for (size_t k = scopes.size(); !used && k-- > 0;) {
    if (!allLevels && k != 0) continue;
    for (const auto& variable : scopes[k].variables) used = used || variable->name == name;
  }
  if (used) return Fail(kDuplicateDefinition, name.size());
  return true;
}

uint8_t OpenQASM::GetVariableBit(const QASMVariable* variable, uint64_t position) {
  const auto [holder, element] = LocateVariableBit(variable, position);
  return holder->Storage().BitByteAt(element);
}

double OpenQASM::GetVariableElementAsDouble(const QASMVariable* variable, bool singleBit, uint64_t position,
                                            bool useIndexList, const std::vector<int64_t>& indexList) {
  BitArray bits;
  if (singleBit) {
    bits.bits.push_back(GetVariableBit(variable, position));
  } else if (useIndexList) {
    for (const int64_t k : indexList) bits.bits.push_back(GetVariableBit(variable, static_cast<uint64_t>(k)));
  } else {
    const uint64_t count = variable == nullptr ? 0 : variable->elementCount;
    if (variable == nullptr) GetVariableBit(variable, 0);  // reports E18
    for (uint64_t e = 0; e < count; ++e) bits.bits.push_back(GetVariableBit(variable, e));
  }
  return bits.ToDouble();
}

bool IsNewParameterName(const std::string& name, const std::vector<SubroutineParameter>& parameters) {
  for (const SubroutineParameter& parameter : parameters) {
    if (parameter.Name() == name) return false;
  }
  return true;
}

}  // namespace zentrix
