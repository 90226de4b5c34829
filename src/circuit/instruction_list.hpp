#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace zentrix {

struct Instruction;
using InstructionPtr = std::shared_ptr<Instruction>;
struct PhaseWalkBody;

// The ordered operations of a circuit or of one composite block. The list owns
// its Instructions: it holds the only strong references, so removing an
// Instruction (clear, erase, destroying the list) ends it, and the weak
// references that gates keep see that at once. Copying a list copies every
// Instruction deeply; no Instruction is ever shared between two lists.
//
// A composite block's body may instead be kept as the phase walk that makes it
// (Describe): its instructions are made the first time anything but size(),
// empty(), a copy or PendingWalk() reads or changes the list. Like the
// Instructions themselves, a list is used by one thread at a time.
class InstructionList {
 public:
  using Items = std::list<InstructionPtr>;
  using iterator = Items::iterator;
  using const_iterator = Items::const_iterator;
  using reverse_iterator = Items::reverse_iterator;
  using const_reverse_iterator = Items::const_reverse_iterator;

  InstructionList() = default;
  InstructionList(const InstructionList& other);
  InstructionList& operator=(const InstructionList& other);
  InstructionList(InstructionList&& other) noexcept = default;
  InstructionList& operator=(InstructionList&& other) noexcept = default;
  ~InstructionList();

  // The Instruction must belong to no other list.
  void push_back(InstructionPtr instruction) { MadeItems().push_back(std::move(instruction)); }
  void push_front(InstructionPtr instruction) { MadeItems().push_front(std::move(instruction)); }
  // Moves every Instruction of `other` to the back of this list.
  void splice_back(InstructionList& other) { MadeItems().splice(items_.end(), other.MadeItems()); }
  // Moves the first `count` Instructions of `other` (all, when it holds fewer) to the back of this list.
  void splice_back(InstructionList& other, size_t count);
  iterator erase(const_iterator position) { return MadeItems().erase(position); }
  void clear() {
    pending_walk_.reset();
    items_.clear();
  }

  size_t size() const;
  bool empty() const { return size() == 0; }
  const InstructionPtr& front() const { return MadeItems().front(); }
  const InstructionPtr& back() const { return MadeItems().back(); }

  iterator begin() { return MadeItems().begin(); }
  iterator end() { return MadeItems().end(); }
  const_iterator begin() const { return MadeItems().begin(); }
  const_iterator end() const { return MadeItems().end(); }
  reverse_iterator rbegin() { return MadeItems().rbegin(); }
  reverse_iterator rend() { return MadeItems().rend(); }
  const_reverse_iterator rbegin() const { return MadeItems().rbegin(); }
  const_reverse_iterator rend() const { return MadeItems().rend(); }

  // Makes an empty list the body that `walk` makes.
  void Describe(std::shared_ptr<const PhaseWalkBody> walk);
  // The walk this list is still kept as; null once its instructions are made.
  const std::shared_ptr<const PhaseWalkBody>& PendingWalk() const { return pending_walk_; }

 private:
  Items& MadeItems() const {
    if (pending_walk_) MakePendingWalk();
    return items_;
  }
  void MakePendingWalk() const;

  mutable Items items_;
  mutable std::shared_ptr<const PhaseWalkBody> pending_walk_;
};

// Appends a deep copy of every Instruction of source to the back of target
// (target may be source itself). Matrices and flags are copied as stored.
void CopyInstructionList(const InstructionList& source, InstructionList& target);

// As CopyInstructionList, with every qubit q of the copies (composite bodies
// included) replaced by qubit_map[q] and every clbit c by clbit_map[c]; a
// single-clbit condition's bit passes through clbit_map, and a register
// condition's start does when the register's bits map to consecutive ascending
// bits. Everything is checked before anything is copied: a qubit outside the map
// raises RunTimeError "Invalid Qubit Vector Parameter passed to the gate
// instruction.", a clbit outside it (or a register condition that cannot follow
// the map) "Invalid Classical Vector Parameter passed to the gate instruction.".
void CopyInstructionListMapped(const InstructionList& source, InstructionList& target,
                               const std::vector<int64_t>& qubit_map, const std::vector<int64_t>& clbit_map);

// Whether two lists describe the same operations: opcodes, labels, parameters,
// qubit and clbit counts and the matrices within a relative tolerance (1e-12 in
// double, 1e-5 in single precision); composite blocks also compare Pauli
// letters, bit indices and bodies. Times, conditions and control counts are
// not compared.
bool InstructionListsEqual(const InstructionList& a, const InstructionList& b);

// Replaces every qubit q (composite bodies included) by qubit_map[q]; clbits and
// conditions stay. A qubit outside the map raises RunTimeError "Invalid Qubit
// Vector Parameter passed to the gate instruction." before anything changes.
// Returns true.
bool RemapInstructionQubits(InstructionList& list, const std::vector<int64_t>& qubit_map);
// The same for the instructions [first, last) of one list and their bodies.
bool RemapInstructionQubits(InstructionList::iterator first, InstructionList::iterator last,
                            const std::vector<int64_t>& qubit_map);

}  // namespace zentrix
