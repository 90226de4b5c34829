#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "backend/block_unitary.hpp"
#include "backend/engine_factory.hpp"
#include "backend/shot_outcome.hpp"
#include "circuit/attached_engine.hpp"
#include "circuit/instruction_list.hpp"
#include "engine/engine_class.hpp"
#include "foundation/run_settings.hpp"
#include "qasm/program_bits.hpp"

namespace zentrix {

class JobV1;
struct ControlledPhaseWalk;
class QuantumCircuit;
class Result;

// The record tying a run's engine to the job and result it works for. It owns
// the engine and the run's settings snapshot, and remembers the engine's class,
// so the executor picks the matrix precision of the engine it actually holds.
// A job's record is shared by its result and, weakly, by the circuit; a shot
// worker's record belongs to that worker. A circuit restored from a state file
// owns its record, and every run of it and every result of those runs share
// it: whoever uses the engine holds the record's use lock (LockForUse).
class CoreEngine : public AttachedEngine {
 public:
  CoreEngine(std::unique_ptr<EngineClass> engine, EngineKind kind, RunSettings settings);
  CoreEngine(const CoreEngine&) = delete;
  CoreEngine& operator=(const CoreEngine&) = delete;
  ~CoreEngine() override;

  // Read anew after every step that may hand the state over to another engine.
  EngineClass& Engine() const { return *engine_; }
  EngineKind Kind() const { return kind_; }
  const RunSettings& Settings() const { return settings_; }
  // A record that serves another run (a restored circuit's) takes that run's snapshot.
  // Copied over the record's own, whose texts keep their storage: a program run's
  // shots give the same settings to every slice.
  void UseRunSettings(const RunSettings& settings) { settings_ = settings; }

  // Serialises the users of a shared record. A run holds it from taking the
  // record until just before it hands the record to its result; the state
  // queries and the save of every result holding the record hold it while
  // they read the engine. Lock order: a result's mutex first, then this one.
  // A run's own result gets the record only at the hand-over, so the run may
  // store shots in it while holding this lock.
  [[nodiscard]] std::unique_lock<std::mutex> LockForUse() const { return std::unique_lock<std::mutex>(use_mutex_); }

  // Takes the use lock: the circuit calls it from the Python thread.
  void SetNumClbits(size_t n) override;

  // A restored circuit's record: the state just loaded is kept, and every run of the
  // circuit starts again from it and executes all the instructions the circuit holds,
  // as a run of any circuit does from the zero state. Callers hold the use lock.
  void KeepSavedState();
  void ReturnToSavedState();

  // Walks one instruction list on the engine (instruction_executor.cpp):
  // conditions, measurement batches, timestamps, peak memory, the progress line
  // of synchronous runs and, in the first shot, the backup at the measurement
  // boundary. endInstruction 0 runs to the end; otherwise it returns once the
  // counter reaches it, measuring one instruction at a time, without boundary.
  // A walk found in the list (a block's body) is handed to the engine as one phase when
  // the engine takes it; its gates then keep the timestamps of that step.
  void ExecuteInstructions(QuantumCircuit& circuit, InstructionList& list, int64_t firstInstruction, bool nested,
                           int64_t endInstruction, const ControlledPhaseWalk* walk = nullptr);

  // One shot (circuit_runner.cpp). The first call of a run prepares the engine
  // and executes everything; later calls restore the boundary backup and
  // execute only from the first measurement or reset. firstInstruction and
  // endInstruction are 0 for a shot; an incremental run passes its slice.
  ShotOutcome RunCircuit(QuantumCircuit& circuit, bool generateAmplitude, int64_t firstInstruction,
                         int64_t endInstruction);

  std::weak_ptr<JobV1> job;
  std::weak_ptr<Result> result;
  // Largest engine memory use the executor has seen, in bytes.
  uint64_t peakMemoryBytes = 0;  // NOLINT(readability-identifier-naming)
  // Set once a complete execution of the circuit has finished.
  bool initialized = false;
  // The run's own copy of the program its circuit carries; each shot's bits go
  // there, never into the program Python holds.
  std::optional<ProgramBits> program_bits;
  // Whether the executor writes the instructions' start and end times. Runs
  // whose circuits nobody reads afterwards (a program run's later shots) skip
  // the clock and write 0.
  bool stamp_times = true;

 private:
  // A fresh state for the circuit's cap, phase and measurement mode; a run from the start
  // of a circuit on the zero state also begins with the chain order its gates want.
  void PrepareState(const QuantumCircuit& circuit, int64_t start);
  int64_t ExecuteInstruction(QuantumCircuit& circuit, InstructionList& list, InstructionList::iterator at,
                             int64_t endInstruction, int64_t fusedRunLimit);
  // The system clock in nanoseconds for an instruction's times; 0 when times are not stamped.
  int64_t Now() const;
  // Consecutive diagonal two-qubit gates that share a qubit (a fan) are applied as one
  // run, nearest pair first (backend/diagonal_gate_run.hpp), and a block of fixed gates
  // together with the fixed gates after it as one matrix. The limit is how many
  // instructions from `index` such a step may take: 1 where the circuit's order must be
  // kept, never past where an incremental run stops or the measurement boundary.
  int64_t FusedRunLimit(const QuantumCircuit& circuit, int64_t index, bool nested, int64_t endInstruction) const;
  int64_t ApplyDiagonalRun(InstructionList& list, InstructionList::iterator at, int64_t limit);
  // The diagonal run's search for the nearest pair is quadratic in its length.
  static constexpr int64_t kMaxFusedRun = 256;
  // Shorter fans keep the circuit's order: reordering them saves few exchanges, and the
  // chain order they leave decides how entangled its cuts become (one graph state on 32
  // qubits took 0.2 s in the circuit's order and 112 s with its two-gate fans reordered).
  static constexpr int64_t kMinDiagonalFan = 3;
  int64_t MeasureBatch(InstructionList& list, InstructionList::iterator at, int64_t endInstruction);
  void ResetQubit(QuantumCircuit& circuit, Instruction& instruction);
  // The engine's one-step phase for the walk starting at `at`; false when the engine declines.
  bool ApplyControlledPhaseWalk(InstructionList::iterator at, const ControlledPhaseWalk& walk);
  // The phase on the basis states where all the qubits are 1, in one step when the
  // engine has one (false otherwise, nothing applied); `timed` takes its times.
  bool ApplyControlledPhase(const std::vector<int64_t>& qubits, double angle, Instruction& timed);
  // A described multi-controlled body, piece by piece: the gates on the target as they
  // are, each walk as the gate it amounts to, through one-step phases. false, nothing
  // applied, from an engine without them; `timed` takes the times.
  bool ApplyDescribedBody(const PhaseWalkBody& body, Instruction& timed);
  // The block of fixed gates on two or three qubits at `at`, with the fixed gates and blocks
  // within its qubits that follow it (at most `limit` instructions in all), as one matrix,
  // when the engine takes it and no progress line is to name each gate. Returns how many
  // instructions it applied, which then carry the times of that one step (their bodies'
  // gates too); 0, nothing applied, otherwise.
  int64_t ApplyBlockAsMatrix(const QuantumCircuit& circuit, InstructionList& list, InstructionList::iterator at,
                             int64_t limit);
  void ApplyMatrixGate(Instruction& instruction);
  // A block's global phase, as the identity times it on one of the block's qubits.
  void ApplyBlockPhase(const Instruction& block);
  void PrintProgressLine(int64_t index, size_t total, const Instruction& instruction, const QuantumCircuit& circuit);
  // The measurement boundary: the layout is applied, then the state is backed
  // up for later shots (or moved from the GPU to the CPU engine, which backs it up).
  void TakeBoundaryStep(QuantumCircuit& circuit, bool atStartOfWalk);
  void HandOverToCpu(const QuantumCircuit& circuit);

  std::unique_ptr<EngineClass> engine_;
  EngineSnapshotBlock saved_state_;
  BlockUnitaryCache block_unitaries_;
  size_t saved_clbits_ = 0;
  EngineKind kind_;
  RunSettings settings_;
  mutable std::mutex use_mutex_;
};

}  // namespace zentrix
