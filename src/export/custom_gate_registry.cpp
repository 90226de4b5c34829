#include "export/custom_gate_registry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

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

bool AllFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

void Combine(size_t& hash, size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); }

// A hash of what blocks of one family share: everything but their values.
size_t FamilyHash(const std::string& lower_name, const Instruction& block, const std::string& body_key) {
  const std::hash<std::string> text;
  size_t hash = text(lower_name);
  Combine(hash, text(body_key));
  for (const size_t count : {block.qubits.size(), block.clbits.size(), block.params.size()}) Combine(hash, count);
  for (const std::string& name : block.param_names) Combine(hash, text(name));
  return hash;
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

std::optional<size_t> CustomGateRegistry::FindInFamily(const Family& family, const std::vector<double>& values) const {
  if (values.empty()) return family.first;  // a family of no values has one definition
  if (AllFinite(values)) {
    // Equal values match, and no other definition can match them as well.
    const auto equal = family.exact.find(ValueBitsOf(values));
    if (equal != family.exact.end()) return equal->second;
  }
  if (!std::isfinite(values[0])) return std::nullopt;
  // Twice as far as a value matching the first can lie.
  const double reach = 2.0 * (kAbsoluteTolerance + std::fabs(values[0]) * kRelativeTolerance);
  std::optional<size_t> earliest;
  const auto end = family.by_first_value.upper_bound(values[0] + reach);
  for (auto near = family.by_first_value.lower_bound(values[0] - reach); near != end; ++near) {
    if ((!earliest || near->second < *earliest) && ParameterValuesMatch(definitions_[near->second].values, values)) {
      earliest = near->second;
    }
  }
  return earliest;
}

std::optional<size_t> CustomGateRegistry::FindFamily(size_t hash, const std::string& lower_name,
                                                     const Instruction& block, const std::string& body_key) const {
  for (auto [family, end] = families_by_hash_.equal_range(hash); family != end; ++family) {
    const CustomGateDefinition& first = definitions_[families_[family->second].first];
    if (first.name == lower_name && first.values.size() == block.params.size() &&
        first.parameter_names == block.param_names && first.qubit_count == block.qubits.size() &&
        first.clbit_count == block.clbits.size() && first.body_key == body_key) {
      return family->second;
    }
  }
  return std::nullopt;
}

int32_t CustomGateRegistry::Record(const Instruction& block, const std::string& name, const std::string& body_key) {
  const std::string lower_name = LowerCased(name);
  const size_t hash = FamilyHash(lower_name, block, body_key);
  const std::optional<size_t> family_index = FindFamily(hash, lower_name, block, body_key);
  std::optional<size_t> index;
  if (family_index) index = FindInFamily(families_[*family_index], block.params);
  if (!index) {
    index = definitions_.size();
    definitions_.push_back({lower_name, name, block.params, block.param_names, block.qubits.size(),
                            block.clbits.size(), body_key, next_number_++, {}});
    ++definitions_named_[lower_name];
    if (!family_index) {
      families_by_hash_.emplace(hash, families_.size());
      families_.push_back({*index, {}, {}});
    }
    Family& family = families_[family_index.value_or(families_.size() - 1)];
    if (AllFinite(block.params)) {
      family.exact.emplace(ValueBitsOf(block.params), *index);
      if (!block.params.empty()) family.by_first_value.emplace(block.params[0], *index);
    }
  }
  block_definitions_[&block] = *index;
  return definitions_[*index].number;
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
  const auto named = definitions_named_.find(definition.name);
  return named != definitions_named_.end() && named->second >= 2 ? definition.number : 0;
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
  families_.clear();
  families_by_hash_.clear();
  definitions_named_.clear();
  definitions_.clear();
  definitions_.shrink_to_fit();
  builtin_gate_names_.clear();
  builtin_gate_names_.shrink_to_fit();
}

}  // namespace zentrix
