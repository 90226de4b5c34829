// The instructions a thread's shots of one program run make, kept from shot
// to shot. A call makes the same instructions whenever it is the same call:
// the same gate word, modifiers, values and qubits in the same precision (or a
// measurement of the same qubit). A later shot's call equal to one made before
// takes that call's instructions instead of making them again. Only for shots
// whose circuits are dropped unread: a taken instruction keeps the times its
// last run wrote.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "circuit/instruction_list.hpp"
#include "qasm/execution/execution_context.hpp"

namespace zentrix::qasm_execution {

class CallInstructionCache {
 public:
  // One call as it was made, and what making it spent of the shot's bounds.
  struct MadeCall {
    bool measure = false;  // a measurement of qubits[0]; otherwise a gate application
    bool double_precision = true;
    std::string name;
    std::vector<WrittenModifier> modifiers;
    std::vector<double> parameters;
    std::vector<int64_t> operand_sizes;
    std::vector<int64_t> qubits;  // every operand's, operand after operand
    uint64_t bytes = 0;           // of the program's byte budget
    uint64_t applications = 0;    // gate applications counted

    static MadeCall Gate(const GateApplication& application, bool doublePrecision);
    static MadeCall Measurement(int64_t qubit, bool doublePrecision);
  };

  // What a shot asks for: a gate application, or a measurement of one qubit.
  struct Call {
    const GateApplication* application = nullptr;  // null: the measurement
    int64_t measured_qubit = 0;
    bool double_precision = true;
  };

  // A shot starts: nothing of it is noted yet.
  void BeginShot();
  // The instructions made for a call equal to `call`, moved to the back of
  // `list` when `fits` accepts the call as made (what its making spent);
  // their count, or -1 when none wait or `fits` refuses (nothing moves).
  template <class Fits>
  int64_t Take(const Call& call, InstructionList& list, Fits&& fits);
  // The last `count` instructions of the shot's list were made for `made`.
  void Note(MadeCall made, uint64_t count);
  // The shot has ended: its instructions wait, cut by the notes, for the later
  // shots; with notes that do not cover them exactly none are kept. What
  // waited and was not taken stays for a few shots more, and never more
  // instructions of it than the largest shot made: a loop that runs longer
  // in some shots finds its later passes.
  void EndShot(InstructionList& instructions);
  // Instructions waiting, for the tests.
  uint64_t WaitingInstructions() const;
  // Waiting groups compared with calls so far, for the tests.
  uint64_t Comparisons() const { return comparisons_; }

 private:
  struct Group {
    MadeCall made;
    uint64_t hash = 0;
    InstructionList instructions;
    uint64_t shot = 0;  // the last shot that made or took it
    bool waiting = false;
    size_t slot = 0;  // its place among the waiting groups of its hash, while it waits
  };
  // Least recently used first: the groups of the current shot go to the back.
  using Groups = std::list<Group>;
  struct Noted {
    Groups::iterator group;
    uint64_t count = 0;
  };
  // Shots an untaken group waits before it is dropped. What waits is bounded by
  // the largest shot anyway; a loop's rare long runs (a pass reached one shot
  // in twenty) still find their passes made.
  static constexpr uint64_t kShotsKept = 64;

  static uint64_t HashOf(const Call& call);
  static uint64_t HashOf(const MadeCall& made);
  static bool Equal(const Call& call, const MadeCall& made);
  // The waiting group equal to `call`; groups_.end() when none waits.
  Groups::iterator Find(const Call& call);
  int64_t TakeGroup(Groups::iterator group, InstructionList& list);
  void StartWaiting(Groups::iterator group);
  void StopWaiting(Groups::iterator group);
  void Drop(Groups::iterator group);

  Groups groups_;
  // Only the waiting groups, by hash: a program of many equal calls (thousands of
  // `x q[0];`) keeps thousands of groups of one hash, and a call must find one that
  // waits in time that does not grow with them. Taken from the back, and a group
  // leaves from its slot, so each take and drop costs the same whatever waits.
  std::unordered_map<uint64_t, std::vector<Groups::iterator>> waiting_;
  std::vector<Noted> noted_;
  uint64_t shot_ = 0;
  uint64_t largest_shot_ = 0;  // instructions
  uint64_t comparisons_ = 0;
};

template <class Fits>
int64_t CallInstructionCache::Take(const Call& call, InstructionList& list, Fits&& fits) {
  const auto group = Find(call);
  if (group == groups_.end() || !fits(group->made)) return -1;
  return TakeGroup(group, list);
}

}  // namespace zentrix::qasm_execution
