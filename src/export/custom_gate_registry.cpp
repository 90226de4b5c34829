/*
 * Records the composite blocks that need a "gate" definition and ties each block to one shared
 * definition. Record builds a family key (lower-cased name, counts, parameter names, body key) in
 * a reused buffer, finds or makes that family, and searches it for matching values, first by exact
 * bits, then among definitions whose first value lies near. A new definition takes the next number
 * and raises the count for its lower-cased name. The naming methods use that count to add a
 * "_number" suffix only when a name is shared. Clear empties every table, built-in names included.
 */
#include "export/custom_gate_registry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"
#include "export/binary_key.hpp"

namespace zentrix {

namespace {

constexpr double kAbsoluteTolerance = 1e-9;
constexpr double kRelativeTolerance = 2.220446049250313e-16;  // 2^-52

// Example: 1e10 and 1e10+1e-6 differ by more than 1e-9 but less than 1e10*2^-52 (about 2.2e-6), so
// they agree.
bool ValuesAgree(double a, double b) {
  const double difference = std::fabs(a - b);  // NaN makes both tests false
  return difference <= kAbsoluteTolerance || difference <= std::max(std::fabs(a), std::fabs(b)) * kRelativeTolerance;
}

// Only lists passing this are put in a family's exact and first-value indexes.
bool AllFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// What blocks of one family share, everything but their values, as one text
// written into `key`: the name lower-cased and each parameter name, their
// lengths before them, the bit and value counts, then the body, so that no two
// families meet.
void FamilyKey(std::string& key, std::string_view name, const Instruction& block, const std::string& body_key) {
  // The buffer is kept between calls, so it is emptied first.
  key.clear();
  // The length goes before the name, so a name cannot run into the counts that follow it.
  AppendKeyWord(key, name.size());
  AppendLowerCased(key, name);
  // The counts are written in a fixed order, so equal counts in other places still give other
  // keys.
  for (const size_t count : {block.param_names.size(), block.qubits.size(), block.clbits.size(), block.params.size()}) {
    AppendKeyWord(key, count);
  }
  for (const std::string& parameter : block.param_names) AppendKeyText(key, parameter);
  key += body_key;
}

}  // namespace

void AppendLowerCased(std::string& text, std::string_view name) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (const char c : name) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerCased(std::string_view name) {
  std::string lower;
  lower.reserve(name.size());
  AppendLowerCased(lower, name);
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
  // Both are needed: a user's block named like a library gate, with library_block unset, still
  // gets its own definition.
  return block.IsComposite() && block.library_block && IsBuiltinGateName(LowerCased(GetInstructionQasmName(block)));
}

// A linear scan that compares name exactly, so the caller passes the lower-cased form that
// definitions store.
bool CustomGateRegistry::FindByParameters(const std::string& name, const std::vector<double>& values) const {
  return std::any_of(definitions_.begin(), definitions_.end(), [&](const CustomGateDefinition& definition) {
    return definition.name == name && ParameterValuesMatch(definition.values, values);
  });
}

std::optional<size_t> CustomGateRegistry::FindInFamily(const Family& family, const std::vector<double>& values) const {
  // The value count is part of the family key, so a family with no values holds only the
  // definition it began with.
  if (values.empty()) return family.first;  // a family of no values has one definition
  if (AllFinite(values)) {
    // Equal values match, and no other definition can match them as well.
    const auto equal = family.exact.find(ValueBitsOf(values));
    if (equal != family.exact.end()) return equal->second;
  }
  // A non-finite first value is never in by_first_value, so no near definition can be found for
  // it.
  if (!std::isfinite(values[0])) return std::nullopt;
  // Twice as far as a value matching the first can lie.
  const double reach = 2.0 * (kAbsoluteTolerance + std::fabs(values[0]) * kRelativeTolerance);
  std::optional<size_t> earliest;
  const auto end = family.by_first_value.upper_bound(values[0] + reach);
  for (auto near = family.by_first_value.lower_bound(values[0] - reach); near != end; ++near) {
    // The lowest index wins, whatever order the multimap holds equal or near keys in.
    if ((!earliest || near->second < *earliest) && ParameterValuesMatch(definitions_[near->second].values, values)) {
      earliest = near->second;
    }
  }
  return earliest;
}

int32_t CustomGateRegistry::Record(const Instruction& block, const std::string& name, const std::string& body_key) {
  // Most blocks are copies of one recorded before: found by the key alone, made in room kept for it.
  FamilyKey(family_key_, name, block, body_key);
  auto found = families_.find(family_key_);
  const bool new_family = found == families_.end();
  if (new_family) found = families_.try_emplace(family_key_).first;
  Family& family = found->second;
  std::optional<size_t> index;
  // A family made just now has nothing to search.
  if (!new_family) index = FindInFamily(family, block.params);
  if (!index) {
    const std::string lower_name = LowerCased(name);
    index = definitions_.size();
    // Numbers come from one counter over all names, so two blocks named "foo" may be numbered 2
    // and 5.
    definitions_.push_back({lower_name, name, block.params, block.param_names, block.qubits.size(),
                            block.clbits.size(), body_key, next_number_++, {}});
    ++definitions_named_[lower_name];
    if (new_family) family.first = *index;
    if (AllFinite(block.params)) {
      family.exact.emplace(ValueBitsOf(block.params), *index);
      if (!block.params.empty()) family.by_first_value.emplace(block.params[0], *index);
    }
  }
  // The tie is by address: the block must stay at that address while the registry is used.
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
  // Example: "Foo" and "foo" with different bodies both count under "foo", so each gets its
  // number; a name recorded once gets 0 and no suffix.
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
  family_key_ = {};
  definitions_named_.clear();
  definitions_.clear();
  definitions_.shrink_to_fit();
  // After this IsBuiltinGateName finds no name.
  builtin_gate_names_.clear();
  builtin_gate_names_.shrink_to_fit();
}

}  // namespace zentrix
