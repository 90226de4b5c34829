#include "export/custom_gate_registry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"

namespace zentrix {

namespace {

constexpr double kAbsoluteTolerance = 1e-9;
constexpr double kRelativeTolerance = 2.220446049250313e-16;  // 2^-52

bool ValuesAgree(double a, double b) {
  const double difference = std::fabs(a - b);  // NaN makes both tests false
  return difference <= kAbsoluteTolerance || difference <= std::max(std::fabs(a), std::fabs(b)) * kRelativeTolerance;
}

}  // namespace

std::string LowerCased(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool ParameterValuesMatch(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), ValuesAgree);
}

CustomGateRegistry::CustomGateRegistry()
    : builtin_gate_names_{"ccx", "cswap", "crx", "cry",  "crz",  "cu1", "cp",      "cu3", "csx",
                          "cu",  "rxx",   "rzz", "rccx", "rc3x", "c3x", "c3sqrtx", "c4x"} {}

bool CustomGateRegistry::IsBuiltinGateName(std::string_view lower_name) const {
  return std::find(builtin_gate_names_.begin(), builtin_gate_names_.end(), lower_name) != builtin_gate_names_.end();
}

bool CustomGateRegistry::CallsLibraryGate(const Instruction& block) const {
  return block.IsComposite() && block.library_block && IsBuiltinGateName(LowerCased(GetInstructionQasmName(block)));
}

bool CustomGateRegistry::FindByParameters(const std::string& name, const std::vector<double>& values) const {
  return std::any_of(definitions_.begin(), definitions_.end(), [&](const CustomGateDefinition& definition) {
    return definition.name == name && ParameterValuesMatch(definition.values, values);
  });
}

int32_t CustomGateRegistry::Record(const Instruction& block, const std::string& name, const std::string& body_key) {
  const std::string lower_name = LowerCased(name);
  auto equal = std::find_if(definitions_.begin(), definitions_.end(), [&](const CustomGateDefinition& definition) {
    return definition.name == lower_name && ParameterValuesMatch(definition.values, block.params) &&
           definition.parameter_names == block.param_names && definition.qubit_count == block.qubits.size() &&
           definition.clbit_count == block.clbits.size() && definition.body_key == body_key;
  });
  if (equal == definitions_.end()) {
    definitions_.push_back({lower_name, name, block.params, block.param_names, block.qubits.size(), block.clbits.size(),
                            body_key, next_number_++, {}});
    equal = definitions_.end() - 1;
  }
  block_definitions_[&block] = static_cast<size_t>(equal - definitions_.begin());
  return equal->number;
}

const CustomGateDefinition* CustomGateRegistry::DefinitionOf(const Instruction& block) const {
  auto tie = block_definitions_.find(&block);
  return tie == block_definitions_.end() ? nullptr : &definitions_[tie->second];
}

int32_t CustomGateRegistry::Lookup(const Instruction& block) const {
  const CustomGateDefinition* definition = DefinitionOf(block);
  return definition == nullptr ? 0 : NumberOf(*definition);
}

int32_t CustomGateRegistry::NumberOf(const CustomGateDefinition& definition) const {
  const auto same_name =
      std::count_if(definitions_.begin(), definitions_.end(),
                    [&](const CustomGateDefinition& other) { return other.name == definition.name; });
  return same_name >= 2 ? definition.number : 0;
}

std::string CustomGateRegistry::NumberedName(const CustomGateDefinition& definition) const {
  const int32_t number = NumberOf(definition);
  return number == 0 ? definition.written_name : definition.written_name + "_" + std::to_string(number);
}

std::string CustomGateRegistry::NameSuffix(const Instruction& block) const {
  const int32_t number = Lookup(block);
  if (number == 0) return "";
  std::string suffix(1, '_');
  suffix += std::to_string(number);
  return suffix;
}

std::string CustomGateRegistry::CallName(const Instruction& block) const {
  const CustomGateDefinition* definition = DefinitionOf(block);
  if (definition == nullptr) return "";
  return definition->output_name.empty() ? NumberedName(*definition) : definition->output_name;
}

void CustomGateRegistry::Clear() {
  block_definitions_.clear();
  instruction_call_names_.clear();
  block_facts_ = {};
  definitions_.clear();
  definitions_.shrink_to_fit();
  builtin_gate_names_.clear();
  builtin_gate_names_.shrink_to_fit();
}

}  // namespace zentrix
