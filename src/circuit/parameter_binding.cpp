#include "circuit/parameter_binding.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include "circuit/circuit_copy.hpp"
#include "circuit/instruction.hpp"
#include "circuit/parameter_resolution.hpp"
#include "circuit/instruction_names.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/finite_values.hpp"

namespace zentrix {

namespace {

// The number a text spells in full, as the standard text-to-double conversion
// reads it after leading white space; a number it cannot hold in a double
// (out of range) is no number. A text that merely begins like one ("2theta",
// "info", "nan_rate") is a name.
std::optional<double> WholeNumber(const std::string& text) {
  const char* begin = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  if (*begin == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  // An embedded zero byte ends the conversion early, so such a text is a name too.
  if (end == begin || end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return value;
}

[[noreturn]] void RefuseInstruction(const Instruction& instruction) {
  throw RunTimeError("Parameter not found for gate: " + GetInstructionDisplayName(instruction));
}

void BindInstruction(Instruction& instruction, const ParameterValues& values) {
  if (instruction.IsComposite()) AssignParametersInList(instruction.nested, values);
  if (instruction.param_names.empty()) return;
  // Values are gathered aside so that a refused instruction keeps exactly what it had.
  std::vector<double> found;
  found.reserve(instruction.param_names.size());
  for (const std::string& name : instruction.param_names) {
    const std::optional<double> value = values.Find(name);
    if (!value) RefuseInstruction(instruction);
    found.push_back(*value);
  }
  if (!instruction.IsComposite() && instruction.params.size() + found.size() < ResolutionValueCount(instruction.opcode))
    RefuseInstruction(instruction);
  instruction.params.insert(instruction.params.end(), found.begin(), found.end());
  instruction.param_names.clear();
  if (!instruction.IsComposite()) instruction.ResolveParameters();
}

}  // namespace

ParameterValues::ParameterValues(const ParameterValuePairs& pairs) {
  by_name_.reserve(pairs.size());
  for (const auto& [name, value] : pairs) by_name_.try_emplace(name, value);  // the first pair of a name wins
}

std::optional<double> ParameterValues::Find(const std::string& text) const {
  if (std::optional<double> number = WholeNumber(text)) return number;
  const auto found = by_name_.find(text);
  if (found == by_name_.end()) return std::nullopt;
  return found->second;
}

namespace {

void CollectUnboundNames(const InstructionList& list, const ParameterValues& numbers,
                         std::unordered_set<std::string>& seen, std::vector<std::string>& names) {
  if (list.PendingWalk()) return;
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) CollectUnboundNames(instruction->nested, numbers, seen, names);
    for (const std::string& name : instruction->param_names) {
      if (!numbers.Find(name) && seen.insert(name).second) names.push_back(name);
    }
  }
}

}  // namespace

std::vector<std::string> UnboundParameterNames(const InstructionList& list) {
  const ParameterValues numbers({});
  std::unordered_set<std::string> seen;
  std::vector<std::string> names;
  CollectUnboundNames(list, numbers, seen, names);
  return names;
}

namespace {

// Every value the binding would give is checked before any instruction changes.
void RefuseNonFiniteValues(const InstructionList& list, const ParameterValues& values) {
  if (list.PendingWalk()) return;
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) RefuseNonFiniteValues(instruction->nested, values);
    for (const std::string& name : instruction->param_names) {
      if (const std::optional<double> value = values.Find(name)) {
        RequireFinite(GetInstructionQasmName(*instruction), "parameter \"" + name + "\"", *value);
      }
    }
  }
}

}  // namespace

void AssignParametersInList(InstructionList& list, const ParameterValues& values) {
  if (list.PendingWalk()) return;  // a walk kept as such is numeric: nothing to bind
  for (const InstructionPtr& instruction : list) BindInstruction(*instruction, values);
}

std::unique_ptr<QuantumCircuit> AssignParameters(QuantumCircuit& circuit, const ParameterValuePairs& values,
                                                 bool inplace) {
  const ParameterValues lookup(values);
  RefuseNonFiniteValues(circuit.instruction_list, lookup);
  if (inplace) {
    AssignParametersInList(circuit.instruction_list, lookup);
    return nullptr;
  }
  std::unique_ptr<QuantumCircuit> copy = CopyCircuit(circuit, "");
  AssignParametersInList(copy->instruction_list, lookup);
  return copy;
}

}  // namespace zentrix
