// Name lookups over the scope stack and the element reads of bit variables.
#include <stdexcept>

#include "qasm/openqasm.hpp"

namespace zentrix {

namespace {

constexpr int32_t kDuplicateDefinition = 2;
constexpr int32_t kUndefinedParameter = 18;
constexpr int32_t kOutOfRange = 23;

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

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
    if (!EndsWith(name, suffix)) continue;
    const std::string base = name.substr(0, name.size() - suffix.size());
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
  const auto fail = [this](int32_t code) {
    errorCode = code;
    throw std::runtime_error("Error in the parameter name.\n");
  };
  if (variable == nullptr || variable->dataType != QASMDataType::Bit) fail(kUndefinedParameter);
  if (position >= variable->elementCount) fail(kOutOfRange);
  // Aliases of aliases are followed in a loop.
  while (variable->isAlias) {
    const IndexedName* piece = nullptr;
    for (const IndexedName& part : variable->aliasParts) {
      if (position < part.indices.size()) {
        piece = &part;
        break;
      }
      position -= part.indices.size();
    }
    if (piece == nullptr) fail(kOutOfRange);
    const auto level = static_cast<uint64_t>(piece->aux);
    const auto slot = static_cast<uint64_t>(piece->kind);
    if (level >= scopes.size() || slot >= scopes[level].variables.size()) fail(kOutOfRange);
    variable = scopes[level].variables[slot].get();
    const int64_t target = piece->indices[position];
    if (variable->dataType != QASMDataType::Bit) fail(kUndefinedParameter);
    if (target < 0 || static_cast<uint64_t>(target) >= variable->elementCount) fail(kOutOfRange);
    position = static_cast<uint64_t>(target);
  }
  return variable->Storage().BitByteAt(position);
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
