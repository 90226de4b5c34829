/*
 * Copies, maps, remaps and compares circuit instruction lists. A list may hold a pending phase
 * walk instead of instructions; MadeItems turns it into real instructions on first access, while
 * size(), copies and the map helpers work on the walk directly where they can. Each mapping entry
 * point checks its range checks over every instruction, composite bodies included, before the
 * first index changes, so a failed check leaves source and target untouched. Copies are built in a
 * scratch list and spliced onto the target at the end.
 */
#include "circuit/instruction_list.hpp"

#include <algorithm>
#include <iterator>

#include "circuit/instruction.hpp"
#include "circuit/phase_walk_body.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr const char* kQubitMapMiss = "Invalid Qubit Vector Parameter passed to the gate instruction.";
constexpr const char* kClbitMapMiss = "Invalid Classical Vector Parameter passed to the gate instruction.";

// The sign test comes first, so the unsigned cast only sees non-negative values; with a map of
// size 3, indices 0 to 2 pass and -1 or 3 fail.
bool InsideMap(int64_t index, const std::vector<int64_t>& map) {
  return index >= 0 && static_cast<uint64_t>(index) < map.size();
}

bool AllInsideMap(const std::vector<int64_t>& indices, const std::vector<int64_t>& map) {
  return std::all_of(indices.begin(), indices.end(), [&](int64_t index) { return InsideMap(index, map); });
}

// Applies the map to a body still kept as its walk, which stays so; false for a made body.
bool MapPendingWalk(InstructionList& body, const std::vector<int64_t>& qubit_map) {
  if (!body.PendingWalk()) return false;
  // Mapped yields a new walk; the list is cleared first because Describe accepts only an empty
  // list.
  std::shared_ptr<const PhaseWalkBody> mapped = body.PendingWalk()->Mapped(qubit_map);
  body.clear();
  body.Describe(std::move(mapped));
  return true;
}

// Recurses into composite bodies; a nested body still kept as a walk is checked through the walk's
// own qubit list, so the check does not make its instructions.
template <class Iterator>
void CheckQubitsInsideMap(Iterator first, Iterator last, const std::vector<int64_t>& qubit_map) {
  for (; first != last; ++first) {
    const Instruction& instruction = **first;
    if (!AllInsideMap(instruction.qubits, qubit_map)) throw RunTimeError(kQubitMapMiss);
    if (const auto& walk = instruction.nested.PendingWalk()) {
      if (!AllInsideMap(walk->qubits, qubit_map)) throw RunTimeError(kQubitMapMiss);
    } else {
      CheckQubitsInsideMap(instruction.nested.begin(), instruction.nested.end(), qubit_map);
    }
  }
}

// A register condition can follow a clbit map only when the register's bits land
// on consecutive ascending bits; then its new start is the image of its start.
bool RegisterFollowsMap(const ConditionRegister& reg, const std::vector<int64_t>& clbit_map) {
  // A register of size zero or less covers no bits, so it never blocks the map.
  if (reg.size <= 0) return true;
  // The start is widened to 64 bits before adding size - 1, so computing the last index cannot
  // overflow int32.
  if (!InsideMap(reg.start, clbit_map) || !InsideMap(int64_t{reg.start} + reg.size - 1, clbit_map)) return false;
  const int64_t first = clbit_map[reg.start];
  // Example: start 2, size 3, with map[2]=5, map[3]=6, map[4]=7 gives consecutive images, so the
  // new start is 5; map[3]=7, map[4]=6 fails at k=1.
  for (int32_t k = 1; k < reg.size; ++k) {
    if (clbit_map[reg.start + k] != first + k) return false;
  }
  return true;
}

void CheckClbitsInsideMap(const InstructionList& list, const std::vector<int64_t>& clbit_map) {
  if (list.PendingWalk()) return;  // a walk has no classical bits
  for (const InstructionPtr& instruction : list) {
    if (!AllInsideMap(instruction->clbits, clbit_map)) throw RunTimeError(kClbitMapMiss);
    const ClassicalCondition& condition = instruction->condition;
    if (condition.is_set) {
      const bool follows = condition.kind == ConditionOnClbit
                               ? InsideMap(condition.clbit, clbit_map)
                               : RegisterFollowsMap(condition.classical_register, clbit_map);
      if (!follows) throw RunTimeError(kClbitMapMiss);
    }
    CheckClbitsInsideMap(instruction->nested, clbit_map);
  }
}

// No bounds check here: every caller runs the Check functions over the whole list first.
void MapIndices(std::vector<int64_t>& indices, const std::vector<int64_t>& map) {
  for (int64_t& index : indices) index = map[index];
}

void MapCondition(ClassicalCondition& condition, const std::vector<int64_t>& clbit_map) {
  if (!condition.is_set) return;
  if (condition.kind == ConditionOnClbit) {
    condition.clbit = clbit_map[condition.clbit];
  } else if (condition.classical_register.size > 0) {
    condition.classical_register.start = static_cast<int32_t>(clbit_map[condition.classical_register.start]);
  }
}

// Applies the maps to a list already known to lie inside them.
void MapList(InstructionList& list, const std::vector<int64_t>& qubit_map, const std::vector<int64_t>& clbit_map) {
  // A body kept as a walk is mapped as a whole and stays a walk; the clbit map does not touch it.
  if (MapPendingWalk(list, qubit_map)) return;
  for (const InstructionPtr& instruction : list) {
    MapIndices(instruction->qubits, qubit_map);
    MapIndices(instruction->clbits, clbit_map);
    MapCondition(instruction->condition, clbit_map);
    MapList(instruction->nested, qubit_map, clbit_map);
  }
}

// Qubit-only counterpart of MapList over an iterator range; clbits and conditions are left as they
// are.
void RemapQubitsInside(InstructionList::iterator first, InstructionList::iterator last,
                       const std::vector<int64_t>& qubit_map) {
  for (; first != last; ++first) {
    Instruction& instruction = **first;
    MapIndices(instruction.qubits, qubit_map);
    if (!MapPendingWalk(instruction.nested, qubit_map)) {
      RemapQubitsInside(instruction.nested.begin(), instruction.nested.end(), qubit_map);
    }
  }
}

template <class Real>
bool MatricesApproximatelyEqual(const ComplexMatrix<Real>& x, const ComplexMatrix<Real>& y, Real tolerance_squared) {
  if (x.rows() != y.rows() || x.cols() != y.cols()) return false;
  if (x.size() == 0) return true;
  const Real difference = (x - y).squaredNorm();
  // Relative test on squared Frobenius norms against the smaller matrix: with smaller squared norm
  // 2 and tolerance 1e-24, the squared difference may be at most 2e-24, a difference norm of about
  // 1.4e-12.
  return difference <= tolerance_squared * std::min(x.squaredNorm(), y.squaredNorm());
}

bool MatricesEqual(const Instruction& x, const Instruction& y) {
  // Precision follows x's flag; 1e-24 is 1e-12 squared, as the single-precision bound is 1e-5
  // squared.
  if (x.double_precision) return MatricesApproximatelyEqual<double>(x.matrix, y.matrix, 1e-24);
  return MatricesApproximatelyEqual<float>(x.matrix_float, y.matrix_float, 1e-5f * 1e-5f);
}

bool InstructionsEqual(const Instruction& x, const Instruction& y) {
  // A composite equals only a composite with the same Pauli letters, exact bit indices, phase and
  // equal bodies; the shared checks after this branch still apply to it.
  if (x.IsComposite()) {
    if (!y.IsComposite()) return false;
    if (x.pauli_letters != y.pauli_letters || x.label != y.label || x.params != y.params ||
        x.param_names != y.param_names || x.qubits != y.qubits || x.clbits != y.clbits ||
        x.global_phase != y.global_phase || !InstructionListsEqual(x.nested, y.nested))
      return false;
  } else if (x.opcode != y.opcode) {
    return false;
  }
  // Plain gates compare their bit counts only: the same gate on other qubits is the same operation.
  return x.label == y.label && x.params == y.params && x.param_names == y.param_names &&
         x.qubits.size() == y.qubits.size() && x.clbits.size() == y.clbits.size() && MatricesEqual(x, y);
}

}  // namespace

// Example: count 5 with 3 instructions in other moves all 3, count 0 moves none. MadeItems on both
// lists makes any pending walk first, so the moved items are real instructions.
void InstructionList::splice_back(InstructionList& other, size_t count) {
  Items& from = other.MadeItems();
  auto last = from.begin();
  std::advance(last, std::min(count, from.size()));
  MadeItems().splice(items_.end(), from, from.begin(), last);
}

// The new list starts empty, so a pending walk of other is shared rather than made.
InstructionList::InstructionList(const InstructionList& other) { CopyInstructionList(other, *this); }

InstructionList& InstructionList::operator=(const InstructionList& other) {
  // Copy-and-swap: the copy is finished before this list changes, so a failing copy leaves it as
  // it was.
  if (this != &other) {
    InstructionList copy(other);
    items_.swap(copy.items_);
    pending_walk_.swap(copy.pending_walk_);
  }
  return *this;
}

InstructionList::~InstructionList() = default;

// A pending walk reports its instruction count without being made, so size() and empty() never
// make it.
size_t InstructionList::size() const { return pending_walk_ ? pending_walk_->instruction_count : items_.size(); }

void InstructionList::Describe(std::shared_ptr<const PhaseWalkBody> walk) {
  // Emptiness goes through size(), so a list still kept as a walk with a nonzero count is refused
  // as well.
  if (!empty()) throw RunTimeError("Only an empty list can be described by a walk.");
  pending_walk_ = std::move(walk);
}

void InstructionList::MakePendingWalk() const {
  // The walk stays held until its instructions are in place, so a failure leaves the list as it was.
  InstructionList made;
  pending_walk_->AppendTo(made);
  items_.swap(made.items_);
  pending_walk_.reset();
}

void CopyInstructionList(const InstructionList& source, InstructionList& target) {
  // A pending walk is immutable: the copy shares it.
  if (source.PendingWalk() && target.empty() && &source != &target) {
    target.Describe(source.PendingWalk());
    return;
  }
  // Copies go into a scratch list first, so copying a list onto itself never iterates a list while
  // it grows.
  InstructionList copies;
  for (const InstructionPtr& instruction : source) copies.push_back(std::make_shared<Instruction>(*instruction));
  target.splice_back(copies);
}

void CopyInstructionListMapped(const InstructionList& source, InstructionList& target,
                               const std::vector<int64_t>& qubit_map, const std::vector<int64_t>& clbit_map) {
  // Both checks run before anything is copied; begin() on the source makes its own pending walk,
  // while nested walks are checked without being made.
  CheckQubitsInsideMap(source.begin(), source.end(), qubit_map);
  CheckClbitsInsideMap(source, clbit_map);
  // The copy is mapped before the splice, so target only ever receives fully mapped instructions.
  InstructionList copies(source);
  MapList(copies, qubit_map, clbit_map);
  target.splice_back(copies);
}

bool InstructionListsEqual(const InstructionList& a, const InstructionList& b) {
  // Two equal pending walks are equal without making either; otherwise size() compares counts
  // first, and only then are both lists made and compared pair by pair.
  if (a.PendingWalk() && b.PendingWalk() && *a.PendingWalk() == *b.PendingWalk()) return true;
  if (a.size() != b.size()) return false;
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](const InstructionPtr& x, const InstructionPtr& y) { return InstructionsEqual(*x, *y); });
}

bool RemapInstructionQubits(InstructionList& list, const std::vector<int64_t>& qubit_map) {
  return RemapInstructionQubits(list.begin(), list.end(), qubit_map);
}

bool RemapInstructionQubits(InstructionList::iterator first, InstructionList::iterator last,
                            const std::vector<int64_t>& qubit_map) {
  CheckQubitsInsideMap(first, last, qubit_map);
  RemapQubitsInside(first, last, qubit_map);
  return true;
}

}  // namespace zentrix
