// Name lookups over the scope stack and the element reads of bit variables.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

}  // namespace

bool OpenQASM::IsSubroutineName(const std::string& name) const { return subroutines.Contains(name); }

// Only qubit registers count, and in any scope, because a size of -1 means not found. A register
// of size 0 still counts as declared.
bool OpenQASM::IsNameDeclared(const std::string& name) const { return FindQubitRegisterSize(name) >= 0; }

std::optional<SymbolRef> OpenQASM::LocateQubitEntry(const std::string& name) const {
  return FindInnermost(
      scopes, [](const QASMScope& level) -> const auto& { return level.qubitRegisters; }, name,
      [](const QubitRegisterEntry&) { return true; });
}

// With bitsOnly set, only Bit variables qualify as a match.
std::optional<SymbolRef> OpenQASM::LocateVariable(const std::string& name, bool bitsOnly) const {
  return FindInnermost(
      scopes, [](const QASMScope& level) -> const auto& { return level.variables; }, name,
      [bitsOnly](const std::unique_ptr<QASMVariable>& variable) {
        return !bitsOnly || variable->dataType == QASMDataType::Bit;
      });
}

int64_t OpenQASM::FindQubitRegisterSize(const std::string& name) const {
  const std::optional<SymbolRef> at = LocateQubitEntry(name);
  // Returns -1 when no scope holds the name.
  return at ? scopes[at->level].qubitRegisters[at->slot].size : -1;
}

namespace {

QASMVariable* VariableNamed(const QASMScope& level, const std::string& name) {
  const auto* found = level.variables.Find(name);
  // Find returns a pointer to the owning unique_ptr, or null when the name is absent.
  return found == nullptr ? nullptr : found->get();
}

// The level k that a scoped register name (base + "___" + k) names, and its base.
std::optional<std::pair<size_t, std::string>> SplitScopedName(const std::string& name, size_t levels) {
  // The last "___" splits the name, so "a___b___1" gives level 1 and base "a___b". A name that
  // ends in "___" is rejected.
  const size_t mark = name.rfind("___");
  if (mark == std::string::npos || mark + 3 == name.size()) return std::nullopt;
  size_t level = 0;
  for (size_t i = mark + 3; i < name.size(); ++i) {
    // Parsing stops early once the value passes the level count, which keeps long digit runs from
    // overflowing.
    if (name[i] < '0' || name[i] > '9' || level > levels) return std::nullopt;
    level = level * 10 + static_cast<size_t>(name[i] - '0');
  }
  // The level's own spelling only: no leading zeros.
  if (std::to_string(level) != name.substr(mark + 3) || level >= levels) return std::nullopt;
  return std::make_pair(level, name.substr(0, mark));
}

}  // namespace

// The innermost subroutine scope, or level 0 when there is none, bounds an inner-to-outer search.
QASMVariable* OpenQASM::LookupVariable(const std::string& name) const {
  if (scopes.empty()) return nullptr;
  // Inside a subroutine the search stops at its level.
  size_t boundary = 0;
  for (size_t level = scopes.size(); level-- > 0;) {
    if (scopes[level].isSubroutineScope) {
      boundary = level;
      break;
    }
  }
  const auto variableOf = [](const QASMScope& level) -> const auto& { return level.variables; };
  const auto any = [](const std::unique_ptr<QASMVariable>&) { return true; };
  if (const auto at = FindInnermost(scopes, variableOf, name, any, boundary)) {
    return scopes[at->level].variables[at->slot].get();
  }
  // Without a subroutine boundary, the search above has already covered the global scope.
  if (!scopes[boundary].isSubroutineScope) return nullptr;
  // Across a subroutine boundary only the global constants are visible.
  const auto* constant = scopes.front().variables.Find(
      name, [](const std::unique_ptr<QASMVariable>& variable) { return variable->isConst; });
  return constant == nullptr ? nullptr : constant->get();
}

// Searches every scope first, with no subroutine boundary. Then it tries the scoped spelling
// "base___k" directly in scope k.
QASMVariable* OpenQASM::FindScopedVariable(const std::string& name) const {
  if (const auto at = LocateVariable(name)) return scopes[at->level].variables[at->slot].get();
  const auto scoped = SplitScopedName(name, scopes.size());
  return scoped ? VariableNamed(scopes[scoped->first], scoped->second) : nullptr;
}

// A global variable is found under its plain name, and any deeper one only under its scoped
// spelling. A spelling with level 0, such as "x___0", finds nothing.
QASMVariable* OpenQASM::FindRegisterOwner(const std::string& registerName) const {
  if (scopes.empty()) return nullptr;
  if (QASMVariable* global = VariableNamed(scopes.front(), registerName)) return global;
  const auto scoped = SplitScopedName(registerName, scopes.size());
  if (!scoped || scoped->first == 0) return nullptr;
  return VariableNamed(scopes[scoped->first], scoped->second);
}

bool OpenQASM::ValidateNewIdentifier(const std::string& name, bool letStatement, bool allLevels) {
  (void)letStatement;  // the let statement's flag changes nothing
  // Gates, subroutines and qubit registers are checked in every scope.
  bool used = userGates.Contains(name) || IsSubroutineName(name) || IsNameDeclared(name);
  // allLevels checks the variables of every scope. Otherwise only the global scope's variables are
  // checked. The loop stops at the first use.
  for (size_t k = scopes.size(); !used && k-- > 0;) {
    if (!allLevels && k != 0) continue;
    used = scopes[k].variables.Contains(name);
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

// True when no parameter has the name, and always true for an empty list.
bool IsNewParameterName(const std::string& name, const std::vector<SubroutineParameter>& parameters) {
  for (const SubroutineParameter& parameter : parameters) {
    if (parameter.Name() == name) return false;
  }
  return true;
}

}  // namespace zentrix
