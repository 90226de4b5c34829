/*
 * Keeps the instructions each gate or measurement call made, grouped by call, so a later shot can
 * take them back instead of rebuilding them. A live Call and a stored MadeCall are hashed by
 * feeding FNV-1a the same sequence of words, and Equal confirms a hash match. A shot runs
 * BeginShot, then Take or Note for each call, then EndShot, which hands the shot's instructions
 * back to the noted groups in note order and makes those groups wait under their hash. groups_ is
 * ordered least recently used first, and waiting_ indexes only the waiting groups.
 */
#include "qasm/execution/call_instruction_cache.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace zentrix::qasm_execution {

namespace {

// FNV-1a over 64-bit words.
class Hasher {
 public:
  // One FNV-1a step: xor, then multiply with wrap-around modulo 2^64.
  void Add(uint64_t word) { value_ = (value_ ^ word) * kPrime; }
  // Hashed by bit pattern, so 0.0 and -0.0 hash apart, matching SameBits in Equal.
  void Add(double value) { Add(std::bit_cast<uint64_t>(value)); }
  void Add(int64_t value) { Add(static_cast<uint64_t>(value)); }
  void Add(std::string_view text) {
    // The length goes first, so a name's characters cannot run into the words that follow it.
    Add(static_cast<uint64_t>(text.size()));
    for (const char c : text) Add(static_cast<uint64_t>(static_cast<unsigned char>(c)));
  }
  uint64_t Value() const { return value_; }

 private:
  static constexpr uint64_t kPrime = 0x100000001b3ULL;
  uint64_t value_ = 0xcbf29ce484222325ULL;
};

// Values compare bit for bit: equal bits make equal instructions.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

void AddHead(Hasher& hash, bool measure, bool doublePrecision, std::string_view name) {
  // Measure takes bit 0 and precision bit 1; a double-precision measurement adds 3.
  hash.Add(static_cast<uint64_t>(measure) | static_cast<uint64_t>(doublePrecision) << 1);
  hash.Add(name);
}

void AddModifiers(Hasher& hash, const std::vector<WrittenModifier>& modifiers) {
  hash.Add(static_cast<uint64_t>(modifiers.size()));
  for (const WrittenModifier& modifier : modifiers) {
    hash.Add(static_cast<uint64_t>(modifier.kind));
    hash.Add(modifier.count);
  }
}

void AddParameters(Hasher& hash, const std::vector<double>& parameters) {
  hash.Add(static_cast<uint64_t>(parameters.size()));
  for (const double value : parameters) hash.Add(value);
}

}  // namespace

CallInstructionCache::MadeCall CallInstructionCache::MadeCall::Gate(const GateApplication& application,
                                                                    bool doublePrecision) {
  MadeCall made;
  made.double_precision = doublePrecision;
  made.name = application.name;
  made.modifiers = application.modifiers;
  made.parameters = application.parameters;
  for (const std::vector<int64_t>& operand : application.operands) {
    made.operand_sizes.push_back(static_cast<int64_t>(operand.size()));
    made.qubits.insert(made.qubits.end(), operand.begin(), operand.end());
  }
  return made;
}

CallInstructionCache::MadeCall CallInstructionCache::MadeCall::Measurement(int64_t qubit, bool doublePrecision) {
  MadeCall made;
  made.measure = true;
  made.double_precision = doublePrecision;
  made.operand_sizes = {1};
  made.qubits = {qubit};
  return made;
}

uint64_t CallInstructionCache::HashOf(const Call& call) {
  Hasher hash;
  const GateApplication* application = call.application;
  if (application == nullptr) {
    // Must feed exactly what HashOf(MadeCall) feeds for MadeCall::Measurement: an empty name, no
    // modifiers or parameters, one operand of size 1, then the qubit. If the two drift apart, a
    // repeated measurement never finds its group.
    AddHead(hash, true, call.double_precision, {});
    AddModifiers(hash, {});
    AddParameters(hash, {});
    hash.Add(uint64_t{1});
    hash.Add(uint64_t{1});
    hash.Add(call.measured_qubit);
    return hash.Value();
  }
  AddHead(hash, false, call.double_precision, application->name);
  AddModifiers(hash, application->modifiers);
  AddParameters(hash, application->parameters);
  hash.Add(static_cast<uint64_t>(application->operands.size()));
  for (const std::vector<int64_t>& operand : application->operands) {
    hash.Add(static_cast<uint64_t>(operand.size()));
    for (const int64_t qubit : operand) hash.Add(qubit);
  }
  return hash.Value();
}

uint64_t CallInstructionCache::HashOf(const MadeCall& made) {
  Hasher hash;
  AddHead(hash, made.measure, made.double_precision, made.name);
  AddModifiers(hash, made.modifiers);
  AddParameters(hash, made.parameters);
  hash.Add(static_cast<uint64_t>(made.operand_sizes.size()));
  size_t at = 0;
  // operand_sizes cuts the flat qubits back into operands, giving the same words as hashing a
  // Call's operand vectors.
  for (const int64_t size : made.operand_sizes) {
    hash.Add(static_cast<uint64_t>(size));
    for (int64_t k = 0; k < size; ++k) hash.Add(made.qubits[at++]);
  }
  return hash.Value();
}

bool CallInstructionCache::Equal(const Call& call, const MadeCall& made) {
  if (made.double_precision != call.double_precision) return false;
  const GateApplication* application = call.application;
  // Only the qubit is compared; Measurement always stores exactly one.
  if (application == nullptr) return made.measure && made.qubits.front() == call.measured_qubit;
  if (made.measure || made.name != application->name) return false;
  const auto sameModifier = [](const WrittenModifier& a, const WrittenModifier& b) {
    return a.kind == b.kind && a.count == b.count;
  };
  if (!std::ranges::equal(made.modifiers, application->modifiers, sameModifier) ||
      !std::ranges::equal(made.parameters, application->parameters, SameBits) ||
      made.operand_sizes.size() != application->operands.size()) {
    return false;
  }
  size_t at = 0;
  for (size_t k = 0; k < made.operand_sizes.size(); ++k) {
    const std::vector<int64_t>& operand = application->operands[k];
    // The size is checked first, so std::equal reads made.qubits only within the span this operand
    // filled.
    if (made.operand_sizes[k] != static_cast<int64_t>(operand.size()) ||
        !std::equal(operand.begin(), operand.end(), made.qubits.begin() + static_cast<std::ptrdiff_t>(at))) {
      return false;
    }
    at += operand.size();
  }
  return true;
}

void CallInstructionCache::BeginShot() {
  noted_.clear();
  // Groups stamped with this number are the shot's own; EndShot relies on that.
  ++shot_;
}

CallInstructionCache::Groups::iterator CallInstructionCache::Find(const Call& call) {
  const auto waiting = waiting_.find(HashOf(call));
  if (waiting == waiting_.end()) return groups_.end();
  const std::vector<Groups::iterator>& groups = waiting->second;
  // Searched from the back, so the most recently started waiter is tried first; each Equal call
  // counts as one comparison.
  for (auto at = groups.rbegin(); at != groups.rend(); ++at) {
    ++comparisons_;
    if (Equal(call, (*at)->made)) return *at;
  }
  return groups_.end();
}

// The group stops waiting, is stamped with this shot and moved to the back of groups_. It is noted
// with its count so that EndShot returns the same number of instructions to it.
int64_t CallInstructionCache::TakeGroup(Groups::iterator group, InstructionList& list) {
  const auto count = static_cast<int64_t>(group->instructions.size());
  list.splice_back(group->instructions);
  StopWaiting(group);
  group->shot = shot_;
  groups_.splice(groups_.end(), groups_, group);
  noted_.push_back({group, static_cast<uint64_t>(count)});
  return count;
}

void CallInstructionCache::StartWaiting(Groups::iterator group) {
  std::vector<Groups::iterator>& groups = waiting_[group->hash];
  group->waiting = true;
  // The slot is the group's index in its hash's vector, which lets StopWaiting remove it without a
  // search.
  group->slot = groups.size();
  groups.push_back(group);
}

void CallInstructionCache::StopWaiting(Groups::iterator group) {
  if (!group->waiting) return;
  group->waiting = false;
  std::vector<Groups::iterator>& groups = waiting_.find(group->hash)->second;
  // The last waiting group of the hash fills the leaving one's slot.
  groups[group->slot] = groups.back();
  groups[group->slot]->slot = group->slot;
  groups.pop_back();
}

void CallInstructionCache::Note(MadeCall made, uint64_t count) {
  const uint64_t hash = HashOf(made);
  // A new group is not waiting yet; it receives its instructions at EndShot.
  groups_.push_back({std::move(made), hash, {}, shot_, false, 0});
  noted_.push_back({std::prev(groups_.end()), count});
}

void CallInstructionCache::Drop(Groups::iterator group) {
  StopWaiting(group);
  // A hash keeps its list while its groups are taken and wait again shot after shot; calls
  // whose values change from shot to shot leave no empty lists behind.
  if (const auto waiting = waiting_.find(group->hash); waiting != waiting_.end() && waiting->second.empty()) {
    waiting_.erase(waiting);
  }
  groups_.erase(group);
}

void CallInstructionCache::EndShot(InstructionList& instructions) {
  uint64_t noted = 0;
  for (const Noted& note : noted_) noted += note.count;
  // Notes of 2 and 3 against 6 instructions are not covered: every noted group is dropped,
  // including taken ones whose instructions are now in the list.
  const bool covered = noted == instructions.size();
  for (const Noted& note : noted_) {
    if (!covered) {
      Drop(note.group);
      continue;
    }
    note.group->instructions.splice_back(instructions, note.count);
    StartWaiting(note.group);
  }
  // Only a covered shot may raise the cap on leftovers.
  if (covered) largest_shot_ = std::max(largest_shot_, noted);
  noted_.clear();
  // The oldest come first, the shot's own groups last.
  uint64_t leftover = 0;
  // Taken and new groups were pushed to the back, so the untouched groups of earlier shots form
  // the prefix that ends at the first group of this shot.
  for (auto group = groups_.begin(); group != groups_.end() && group->shot != shot_; ++group) {
    leftover += group->instructions.size();
  }
  for (auto group = groups_.begin(); group != groups_.end() && group->shot != shot_;) {
    // next is saved before Drop erases the group.
    const auto next = std::next(group);
    // Made at shot 10, a group goes at shot 75 (10 + 64 < 75). While leftovers exceed the largest
    // shot, the oldest are dropped until they no longer do.
    if (group->shot + kShotsKept < shot_ || leftover > largest_shot_) {
      leftover -= group->instructions.size();
      Drop(group);
    }
    group = next;
  }
}

// Taken groups hold nothing until EndShot, so during a shot only untaken groups add to the count.
uint64_t CallInstructionCache::WaitingInstructions() const {
  uint64_t count = 0;
  for (const Group& group : groups_) count += group.instructions.size();
  return count;
}

}  // namespace zentrix::qasm_execution
