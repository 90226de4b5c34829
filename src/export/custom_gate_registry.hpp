#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/block_facts.hpp"
#include "export/value_bits.hpp"

namespace zentrix {

struct Instruction;

// One "gate" definition that the OpenQASM writers emit for composite blocks.
struct CustomGateDefinition {
  std::string name;  // the block name lower-cased: names are matched without regard to case
  // The name as the first block recorded spells it; the header and every call use it.
  std::string written_name;
  std::vector<double> values;
  std::vector<std::string> parameter_names;
  size_t qubit_count = 0;
  size_t clbit_count = 0;
  // What the body says, each operand by its position in the block's bit lists, so
  // blocks of one gate on different qubits share their definition (the writers'
  // BodyKey; compared as bytes, never written).
  std::string body_key;
  int32_t number = 0;
  // The name the text gives the gate when a dialect's naming rule changed it; empty otherwise.
  std::string output_name;
  bool written = false;  // its "gate" definition is in the text
};

// name with every byte through the C library's tolower: gate names are matched
// without regard to letter case.
std::string LowerCased(std::string_view name);
// The same, appended to `text` (a key written in room kept for it).
void AppendLowerCased(std::string& text, std::string_view name);

// Two value lists match when they have the same length and each pair lies within
// 1e-9, or else within 2^-52 of the larger magnitude. NaN never matches.
bool ParameterValuesMatch(const std::vector<double>& a, const std::vector<double>& b);

// The composite blocks of one writer call that need a "gate" definition. Every
// distinct block (name, values, parameter names, bit counts and body) is recorded
// once and numbered in recording order; a name recorded twice or more is written
// with "_" and the number, so different gates of one name stay apart. Values
// match as ParameterValuesMatch says: a call passes its own values, which the
// body never reads, so blocks of matching values share one body safely. Blocks
// are found through indexes, not by a walk over the definitions. Lives for one
// call and only refers to instructions of the circuit being written.
class CustomGateRegistry {
 public:
  CustomGateRegistry();
  ~CustomGateRegistry() { Clear(); }
  CustomGateRegistry(const CustomGateRegistry&) = delete;
  CustomGateRegistry& operator=(const CustomGateRegistry&) = delete;

  // Names of the standard gate library that a block the library built as that
  // gate is called by.
  bool IsBuiltinGateName(std::string_view lower_name) const;
  // Whether a block is called by a standard library name, with no definition of
  // its own: the library built it as that gate. A block a user made (to_gate, a
  // circuit appended, repeat, control) is defined from its body whatever its name.
  bool CallsLibraryGate(const Instruction& block) const;

  // What the writers ask of a block's body, found once per block of this call.
  const BlockFacts& Facts(const Instruction& block) const { return block_facts_.Of(block); }

  // Whether some definition has exactly this name and values matching these.
  bool FindByParameters(const std::string& name, const std::vector<double>& values) const;

  // Records the definition of a block called `name` (its own spelling) unless an
  // equal one exists; either way the block is tied to the definition it shares.
  // Returns the definition's number.
  int32_t Record(const Instruction& block, const std::string& name, const std::string& body_key);

  // The definition a recorded block is tied to, or nullptr.
  const CustomGateDefinition* DefinitionOf(const Instruction& block) const;

  // The number a recorded block's call and definition append to the name: 0 when
  // its name was recorded only once (or the block is not recorded).
  int32_t Lookup(const Instruction& block) const;
  // "_" and that number, or "" when it is 0.
  std::string NameSuffix(const Instruction& block) const;
  // The name a recorded block's call and definition use: its output name when
  // set, else its written name and suffix.
  std::string CallName(const Instruction& block) const;
  // A definition's written name, with "_" and its number when its name is recorded twice or more.
  std::string NumberedName(const CustomGateDefinition& definition) const;
  void MarkWritten(const CustomGateDefinition& definition) {
    definitions_[static_cast<size_t>(&definition - definitions_.data())].written = true;
  }
  void SetOutputName(size_t definition_index, std::string name) {
    definitions_[definition_index].output_name = std::move(name);
  }

  // The call name of a gate instruction (not a block) whose definition the text
  // numbers per set of values; "" when it has none.
  void SetInstructionCallName(const Instruction& instruction, std::string name) {
    instruction_call_names_[&instruction] = std::move(name);
  }
  std::string InstructionCallName(const Instruction& instruction) const {
    const auto found = instruction_call_names_.find(&instruction);
    return found == instruction_call_names_.end() ? std::string() : found->second;
  }

  // Releases every definition, tie and name; the registry is not used afterwards.
  void Clear();

  const std::vector<std::string>& BuiltinGateNames() const { return builtin_gate_names_; }
  const std::vector<CustomGateDefinition>& Definitions() const { return definitions_; }

  // Set once the "Custom gate definitions" heading has been written.
  bool header_written = false;

 private:
  // The definitions that agree on everything but their values (name, parameter
  // names, bit counts, value count and body). No two of them match, since each
  // was recorded for matching none before it. Indexes into definitions_.
  struct Family {
    size_t first = 0;  // its first definition
    std::unordered_map<ValueBits, size_t, ValueBitsHash> exact;  // finite values -> definition
    std::multimap<double, size_t> by_first_value;               // finite first value -> definition
  };
  // The first definition of a family whose values match, found among those whose
  // first value lies near enough to match; nullopt when none does.
  std::optional<size_t> FindInFamily(const Family& family, const std::vector<double>& values) const;
  int32_t NumberOf(const CustomGateDefinition& definition) const;

  std::vector<std::string> builtin_gate_names_;
  int32_t next_number_ = 1;
  std::vector<CustomGateDefinition> definitions_;
  std::unordered_map<std::string, Family> families_;  // FamilyKey -> its definitions
  std::string family_key_;  // room for the key of the block being recorded
  std::unordered_map<std::string, int32_t> definitions_named_;  // lower-cased name -> definitions of it
  std::unordered_map<const Instruction*, size_t> block_definitions_;  // block -> index into definitions_
  std::unordered_map<const Instruction*, std::string> instruction_call_names_;
  mutable BlockFactsCache block_facts_;
};

}  // namespace zentrix
