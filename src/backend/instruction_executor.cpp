/*
 * Runs a circuit's instruction list on the holder's engine, one instruction or one fused step at a
 * time. ExecuteInstructions walks the list, checks for interruption, prints progress and skips
 * instructions whose classical condition fails. It hands every other instruction to
 * ExecuteInstruction, which returns how many list entries it consumed, and the walk advances by
 * that count. ExecuteInstruction dispatches fixed one-qubit kernels, measurement batches, resets,
 * delays, composite blocks and matrix gates, and fuses runs of diagonal gates when progress output
 * is off. Each applied instruction gets start and end stamps from Now. At the first measurement
 * index, the boundary step either hands a GPU state over to the CPU or backs up the state for
 * later shots.
 */
#include "backend/instruction_executor.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <complex>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backend/controlled_phase_walk.hpp"
#include "backend/core_engine.hpp"
#include "backend/diagonal_gate_run.hpp"
#include "backend/measurement_batch.hpp"
#include "gates/gate_kinds.hpp"
#include "circuit/instruction.hpp"
#include "circuit/phase_walk_body.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/instruction_names.hpp"
#include "export/instruction_progress_text.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/run_interruption.hpp"

namespace zentrix {

namespace {

// The engine's kernel for each one-qubit kernel a row of the gate table names.
using KernelCall = void (EngineClass::*)(size_t position);
// Any kernel not listed gives nullptr, which sends the opcode on to the switch in
// ExecuteInstruction.
KernelCall FindKernel(Gates opcode) {
  switch (GateKindOf(opcode).kernel) {
    case OneQubitKernel::X:
      return &EngineClass::ApplyX;
    case OneQubitKernel::Identity:
      return &EngineClass::ApplyIdentity;
    case OneQubitKernel::T:
      return &EngineClass::ApplyT;
    case OneQubitKernel::S:
      return &EngineClass::ApplyS;
    case OneQubitKernel::Tdg:
      return &EngineClass::ApplyTdg;
    case OneQubitKernel::Sdg:
      return &EngineClass::ApplySdg;
    default:
      return nullptr;
  }
}

}  // namespace

namespace detail {

// resize both cuts longer text and pads shorter text with NULs; for example, "cx q0,q1" (8
// characters) gets 24 NULs to reach the width of 32.
std::string FitProgressText(std::string text) {
  text.resize(kProgressTextWidth, '\0');
  return text;
}

std::string ProgressLine(int64_t number, size_t total, const std::string& instructionText,
                         const std::string& memoryText) {
  // The leading carriage return lets each progress line overwrite the one before it on a terminal.
  return "\rExec: " + std::to_string(number) + " of " + std::to_string(total) + ": " +
         FitProgressText(instructionText) + " " + memoryText;
}

}  // namespace detail

// A circuit accepts a condition on a classical bit it does not have; the run
// refuses it here, before the instruction runs, whatever the engine.
size_t RequireConditionBit(int64_t index, EngineClass& engine) {
  // The negative test comes first, so the unsigned cast only sees non-negative values; with 5
  // clbits the valid indices are 0 to 4, so index 5 throws.
  if (index < 0 || static_cast<uint64_t>(index) >= engine.GetNumClbits()) {
    throw RunTimeError("Invalid Classical Bit Index: " + std::to_string(index));
  }
  return static_cast<size_t>(index);
}

bool ConditionHolds(const ClassicalCondition& condition, EngineClass& engine) {
  if (!condition.is_set) return true;
  if (condition.kind != ConditionOnRegister) {
    // A single-bit condition compares the clbit's value, which may be -1 when unset, with the
    // condition value directly.
    return engine.GetClbit(RequireConditionBit(condition.clbit, engine)) == static_cast<long>(condition.value);
  }
  // Every bit of the register against the value's, however wide; a value with bits beyond
  // the register never holds.
  const auto& reg = condition.classical_register;
  // std::max treats a negative register size as zero width; a value of 8 needs 4 bits, so it fails
  // on a 3-bit register before any bit is read.
  if (ConditionValueBitLength(condition) > static_cast<size_t>(std::max<int32_t>(reg.size, 0))) return false;
  for (int32_t n = 0; n < reg.size; ++n) {
    const int64_t index = static_cast<int64_t>(reg.start) + n;
    // Bit n of the register is clbit start + n; each index is checked against the clbit count
    // before it is read.
    const bool set = engine.GetClbit(RequireConditionBit(index, engine)) == 1;
    if (set != ConditionValueBit(condition, static_cast<size_t>(n))) return false;
  }
  return true;
}

int64_t CoreEngine::Now() const {
  // With stamping off, every stamp is 0 and the clock is never read.
  if (!stamp_times) return 0;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void PauseNanoseconds(int64_t nanoseconds) {
  if (nanoseconds < 1) return;
  // The count is split into whole seconds and leftover nanoseconds; for example, 1'500'000'000
  // becomes {1, 500'000'000}.
  timespec request{static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
  // nanosleep writes the unslept remainder back into request, so a sleep cut short by a signal
  // resumes with only what is left; any other error ends it.
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

void CoreEngine::ExecuteInstructions(QuantumCircuit& circuit, InstructionList& list, int64_t firstInstruction,
                                     bool nested, int64_t endInstruction, const ControlledPhaseWalk* walk) {
  // A top-level run starts from the saved backup when one exists, so a later shot begins from the
  // state saved at the boundary.
  if (!nested && Engine().HasBackup()) Engine().RestoreBackup();
  auto at = list.begin();
  // std::min keeps the iterator inside the list; if firstInstruction is past the end, the loop
  // body never runs.
  std::advance(at, std::min<size_t>(static_cast<size_t>(firstInstruction), list.size()));
  int64_t index = firstInstruction;

  // A circuit restored from a state file that starts with a measurement keeps
  // its restored state as the backup before anything runs.
  if ((firstInstruction == 0 || nested) && circuit.first_measure_index == 0 && !Engine().HasBackup() &&
      circuit.restored_state) {
    // true marks the step as taken at the start of the walk, where TakeBoundaryStep hands over
    // only when the circuit's measurements are terminal.
    TakeBoundaryStep(circuit, true);
  }

  while (at != list.end()) {
    CheckRunInterruption();
    Instruction& instruction = **at;
    // When progress lines are shown, FusedRunLimit returns 1, so every instruction gets its own
    // line.
    if (!settings_.quiet && !circuit.asynchronous_run) PrintProgressLine(index, list.size(), instruction, circuit);
    // The relaxed store publishes the current index without ordering any other memory around it.
    CurrentInstructionIndex.store(index, std::memory_order_relaxed);

    // A skipped instruction still counts, so numbering and boundary follow the list.
    int64_t count = 1;
    // A matching walk replaces walk->count entries with one controlled phase. If the engine
    // declines it, the first entry goes down the ordinary path instead.
    if (walk != nullptr && index == walk->first && ApplyControlledPhaseWalk(at, *walk)) {
      count = walk->count;
    } else if (ConditionHolds(instruction.condition, Engine())) {
      // The count can exceed 1 when a measurement batch, a block matrix or a diagonal run takes
      // several entries.
      count = ExecuteInstruction(circuit, list, at, endInstruction, FusedRunLimit(circuit, index, nested, endInstruction));
    }

    peakMemoryBytes = std::max<uint64_t>(peakMemoryBytes, Engine().GetMemoryUsage());
    // A run of diagonal gates may end right before the boundary: the boundary follows its last gate.
    if (!initialized && !nested && endInstruction == 0 && circuit.first_measure_index == index + count) {
      TakeBoundaryStep(circuit, false);
    }
    index += count;
    std::advance(at, count);
    // Incremental runs stop once the index reaches endInstruction; with endInstruction 10, the run
    // stops after instruction 9.
    if (endInstruction != 0 && index >= endInstruction) return;
  }
}

int64_t CoreEngine::ExecuteInstruction(QuantumCircuit& circuit, InstructionList& list, InstructionList::iterator at,
                                       int64_t endInstruction, int64_t fusedRunLimit) {
  Instruction& instruction = **at;
  if (const KernelCall kernel = FindKernel(instruction.opcode)) {
    // The logical qubit is mapped to its engine position first, so the time stamps bracket only
    // the kernel.
    const size_t position = Engine().GetQubitPosition(static_cast<size_t>(instruction.qubits.at(0)));
    instruction.start_time = Now();
    (Engine().*kernel)(position);
    instruction.end_time = Now();
    return 1;
  }
  switch (instruction.opcode) {
    case GateMeasure:
      // Returns how many consecutive measurements were taken together.
      return MeasureBatch(list, at, endInstruction);
    case GateBarrierAlt:
    case GateBarrier:
      instruction.start_time = Now();
      instruction.end_time = Now();
      return 1;
    case GateReset:
      ResetQubit(circuit, instruction);
      return 1;
    case GateComposite: {
      // A body still kept as its description is applied without making its instructions.
      if (const auto& pending = instruction.nested.PendingWalk(); pending && ApplyDescribedBody(*pending, instruction)) {
        ApplyBlockPhase(instruction);
        return 1;
      }
      // A result of 0 means no cached block matrix was applied, so the block is run as a walk or
      // instruction by instruction.
      if (const int64_t taken = ApplyBlockAsMatrix(circuit, list, at, fusedRunLimit); taken > 0) return taken;
      const std::optional<ControlledPhaseWalk> walk = FindControlledPhaseWalk(instruction);
      // The nested run starts at entry 0 and runs the whole body; nested being true keeps restores
      // and boundary steps out of it.
      ExecuteInstructions(circuit, instruction.nested, 0, true, 0, walk ? &*walk : nullptr);
      // The block's own global phase comes after its body on each path that applies the body.
      ApplyBlockPhase(instruction);
      return 1;
    }
    case GateDelay: {
      Engine().GetQubitPosition(static_cast<size_t>(instruction.qubits.at(0)));
      // The first parameter is taken as nanoseconds and truncated toward zero by the cast.
      const auto nanoseconds = static_cast<int64_t>(instruction.params.at(0));
      instruction.start_time = Now();
      PauseNanoseconds(nanoseconds);
      instruction.end_time = Now();
      return 1;
    }
    default:
      // Incremental runs apply diagonal gates in the order given: a reordered fan leaves
      // another chain order, and with it other cuts, behind.
      if (endInstruction == 0 && fusedRunLimit > 1 && IsDiagonalTwoQubitGate(instruction, kind_.double_precision)) {
        return ApplyDiagonalRun(list, at, fusedRunLimit);
      }
      ApplyMatrixGate(instruction);
      return 1;
  }
}

// Returns the most entries one step may consume; at index 5, with the first measurement at 8 and
// no end, the limit is min(kMaxFusedRun, 3).
int64_t CoreEngine::FusedRunLimit(const QuantumCircuit& circuit, int64_t index, bool nested,
                                  int64_t endInstruction) const {
  // Progress lines come one per instruction in the circuit's order.
  if (!settings_.quiet && !circuit.asynchronous_run) return 1;
  int64_t limit = kMaxFusedRun;
  // Incremental runs stop at the given instruction.
  if (endInstruction != 0) limit = std::min(limit, endInstruction - index);
  // The measurement boundary is taken right after its instruction.
  if (!nested && circuit.first_measure_index > index) limit = std::min(limit, circuit.first_measure_index - index);
  return limit;
}

int64_t CoreEngine::ApplyDiagonalRun(InstructionList& list, InstructionList::iterator at, int64_t limit) {
  const bool inDouble = kind_.double_precision;
  std::vector<Instruction*> run;
  // Collects consecutive diagonal two-qubit gates, each sharing a qubit with every gate collected
  // so far, up to the limit.
  for (auto next = at; next != list.end() && static_cast<int64_t>(run.size()) < limit; ++next) {
    if (!IsDiagonalTwoQubitGate(**next, inDouble) || !SharesAQubitWithAll(**next, run)) break;
    run.push_back(next->get());
  }
  // Below kMinDiagonalFan, only the first gate is applied and 1 is returned; the rest are met
  // again on later steps.
  if (static_cast<int64_t>(run.size()) < kMinDiagonalFan) {
    ApplyMatrixGate(**at);
    return 1;
  }
  EngineClass& engine = Engine();
  // The distance is measured in engine positions between a gate's two qubits. Diagonal gates
  // commute, so ApplyNearestFirst can reorder them by this distance without changing the result.
  const auto distance = [&](size_t gate) {
    const size_t a = engine.GetQubitPosition(static_cast<size_t>(run[gate]->qubits[0]));
    const size_t b = engine.GetQubitPosition(static_cast<size_t>(run[gate]->qubits[1]));
    return a > b ? a - b : b - a;
  };
  ApplyNearestFirst(run.size(), distance, [&](size_t gate) {
    ApplyMatrixGate(*run[gate]);
    // Memory is sampled after each gate, because an intermediate state may be larger than the
    // final one.
    peakMemoryBytes = std::max<uint64_t>(peakMemoryBytes, engine.GetMemoryUsage());
  });
  return static_cast<int64_t>(run.size());
}

int64_t CoreEngine::MeasureBatch(InstructionList& list, InstructionList::iterator at, int64_t endInstruction) {
  // A shot measures a few times; the batch keeps its storage on the thread between calls.
  thread_local MeasurementBatch batch;
  batch.Clear();
  auto take = [&](Instruction& measure) {
    measure.start_time = Now();
    batch.Add(measure);
  };
  take(**at);
  // In incremental runs only the measurement at `at` is taken, so the run ends exactly at
  // endInstruction.
  if (endInstruction == 0) {
    for (auto next = std::next(at); next != list.end() && batch.Accepts(**next); ++next) take(**next);
  }
  try {
    Engine().Measurequbits(batch.Qubits(), batch.Clbits());
  } catch (const InvalidStateError&) {
    throw;
  } catch (const std::exception&) {
    throw RunTimeError("Exception in Measurequbits\n");
  }
  // The batch is the run of instructions from at.
  const size_t taken = batch.Qubits().size();
  auto measured = at;
  for (size_t i = 0; i < taken; ++i, ++measured) (*measured)->end_time = Now();
  return static_cast<int64_t>(taken);
}

bool CoreEngine::ApplyControlledPhase(const std::vector<int64_t>& qubits, double angle, Instruction& timed) {
  std::vector<size_t> positions;
  positions.reserve(qubits.size());
  for (int64_t qubit : qubits) positions.push_back(Engine().GetQubitPosition(static_cast<size_t>(qubit)));
  timed.start_time = Now();
  // If the engine declines, the start stamp stays set with no end stamp, and false tells the
  // caller to use another path.
  if (!Engine().ApplyControlledPhase(positions, angle)) return false;
  timed.end_time = Now();
  return true;
}

bool CoreEngine::ApplyDescribedBody(const PhaseWalkBody& body, Instruction& timed) {
  EngineClass& engine = Engine();
  // An engine without controlled-phase support returns false before anything is applied, so the
  // block can be run another way.
  if (!engine.TakesControlledPhase()) return false;
  std::vector<size_t> positions;
  positions.reserve(body.qubits.size());
  for (int64_t qubit : body.qubits) positions.push_back(engine.GetQubitPosition(static_cast<size_t>(qubit)));
  const auto phase = [&](const std::vector<size_t>& over, double angle) {
    if (!engine.ApplyControlledPhase(over, angle)) throw RunTimeError("The engine declined a controlled phase.");
  };
  // The last listed qubit is the target and the rest are controls.
  const std::vector<size_t> controls(positions.begin(), positions.end() - 1);
  const size_t target = positions.back();
  const auto onTarget = [&](const ComplexMatrixDouble& m) {
    if (kind_.double_precision) {
      engine.ApplyOneQubitMatrixDouble(m.data(), m.rows(), m.cols(), target);
    } else {
      const ComplexMatrixFloat single = m.cast<std::complex<float>>();
      engine.ApplyOneQubitMatrixFloat(single.data(), single.rows(), single.cols(), target);
    }
  };
  timed.start_time = Now();
  for (const PhaseWalkBody::Piece& piece : body.pieces) {
    if (!piece.walk) {
      ApplyMatrixGate(*body.TargetGate(piece));
      continue;
    }
    const WalkAsPhases walk = WalkAsControlledPhases(body, piece);
    // Each walk piece is conjugated by its basis. phases[0] goes on the controls alone and the
    // difference goes on all positions, so with phases {0.2, 0.5} the target's two basis states
    // end with 0.2 and 0.5. The basis change is skipped when the basis is the identity and
    // phases[0] is 0.
    const bool plainPhase = walk.basis.isIdentity(0.0) && walk.phases[0] == 0.0;
    if (!plainPhase) onTarget(walk.basis.adjoint());
    if (walk.phases[0] != 0.0) phase(controls, walk.phases[0]);
    phase(positions, walk.phases[1] - walk.phases[0]);
    if (!plainPhase) onTarget(walk.basis);
  }
  timed.end_time = Now();
  return true;
}

int64_t CoreEngine::ApplyBlockAsMatrix(const QuantumCircuit& circuit, InstructionList& list,
                                       InstructionList::iterator at, int64_t limit) {
  // Block matrices are skipped while progress lines are printed, so each line still matches one
  // instruction.
  if (!settings_.quiet && !circuit.asynchronous_run) return 0;
  EngineClass& engine = Engine();
  const bool inDouble = kind_.double_precision;
  const BlockUnitaryCache::Run run = block_unitaries_.Find(at, list.end(), limit, inDouble);
  if (run.instructions == 0) return 0;
  const Instruction& block = **at;
  std::array<size_t, 3> positions{};
  for (size_t j = 0; j < block.qubits.size(); ++j) {
    positions[j] = engine.GetQubitPosition(static_cast<size_t>(block.qubits[j]));
  }
  const std::span<const size_t> listed(positions.data(), block.qubits.size());
  const int64_t start = Now();
  const bool applied = inDouble ? engine.ApplyBlockMatrixDouble(run.unitary->data(), listed)
                                : engine.ApplyBlockMatrixFloat(run.unitary_float->data(), listed);
  if (!applied) return 0;
  const int64_t end = Now();
  // Every entry in the run, and each nested gate of a composite, shares one pair of stamps,
  // because one matrix applied them all.
  for (int64_t k = 0; k < run.instructions; ++k, ++at) {
    Instruction& taken = **at;
    taken.start_time = start;
    taken.end_time = end;
    if (!taken.IsComposite()) continue;
    for (const InstructionPtr& gate : taken.nested) {
      gate->start_time = start;
      gate->end_time = end;
    }
  }
  return run.instructions;
}

bool CoreEngine::ApplyControlledPhaseWalk(InstructionList::iterator at, const ControlledPhaseWalk& walk) {
  Instruction& first = **at;
  if (!ApplyControlledPhase(walk.qubits, walk.angle, first)) return false;
  // The remaining entries of the walk get the first entry's stamps.
  for (int64_t k = 1; k < walk.count; ++k) {
    ++at;
    (*at)->start_time = first.start_time;
    (*at)->end_time = first.end_time;
  }
  return true;
}

void CoreEngine::ResetQubit(QuantumCircuit& circuit, Instruction& instruction) {
  // The qubit order is settled, and the final layout and remap are cleared, before the position
  // lookup, so the reset uses settled positions.
  Engine().SettleQubitOrder();
  circuit.final_layout.clear();
  Engine().QubitRemapVector.clear();
  const size_t position = Engine().GetQubitPosition(static_cast<size_t>(instruction.qubits.at(0)));
  instruction.start_time = Now();
  try {
    Engine().ResetQubit(position);
  } catch (const InvalidStateError&) {
    throw;
  } catch (const std::exception&) {
    throw RunTimeError("Exception in ResetQubit\n");
  }
  instruction.end_time = Now();
}

void CoreEngine::ApplyMatrixGate(Instruction& instruction) {
  EngineClass& engine = Engine();
  const bool inDouble = kind_.double_precision;
  // The qubit count picks the engine call, and the precision picks the double or float matrix.
  switch (instruction.qubits.size()) {
    case 0:
      instruction.start_time = Now();
      engine.ApplyNoQubitGate(instruction.opcode);
      instruction.end_time = Now();
      return;
    case 1: {
      const size_t position = engine.GetQubitPosition(static_cast<size_t>(instruction.qubits[0]));
      instruction.start_time = Now();
      if (inDouble) {
        const auto& m = instruction.matrix;
        engine.ApplyOneQubitMatrixDouble(m.data(), m.rows(), m.cols(), position);
      } else {
        const auto& m = instruction.matrix_float;
        engine.ApplyOneQubitMatrixFloat(m.data(), m.rows(), m.cols(), position);
      }
      instruction.end_time = Now();
      return;
    }
    case 2: {
      const size_t position = engine.GetQubitPosition(static_cast<size_t>(instruction.qubits[0]));
      const size_t position2 = engine.GetQubitPosition(static_cast<size_t>(instruction.qubits[1]));
      instruction.start_time = Now();
      if (inDouble) {
        const auto& m = instruction.matrix;
        engine.ApplyTwoQubitMatrixDouble(m.data(), m.rows(), m.cols(), instruction.opcode, position, position2);
      } else {
        const auto& m = instruction.matrix_float;
        engine.ApplyTwoQubitMatrixFloat(m.data(), m.rows(), m.cols(), instruction.opcode, position, position2);
      }
      instruction.end_time = Now();
      return;
    }
    default:
      throw RunTimeError("Unsupported instruction on more than two qubits: " + GetInstructionQasmName(instruction));
  }
}

void CoreEngine::ApplyBlockPhase(const Instruction& block) {
  if (block.global_phase == 0.0 || block.qubits.empty()) return;
  EngineClass& engine = Engine();
  const size_t position = engine.GetQubitPosition(static_cast<size_t>(block.qubits[0]));
  const std::complex<double> phase = std::polar(1.0, block.global_phase);
  if (kind_.double_precision) {
    const ComplexMatrixDouble m = ComplexMatrixDouble::Identity(2, 2) * phase;
    engine.ApplyOneQubitMatrixDouble(m.data(), m.rows(), m.cols(), position);
  } else {
    const ComplexMatrixFloat m = ComplexMatrixFloat::Identity(2, 2) * std::complex<float>(phase);
    engine.ApplyOneQubitMatrixFloat(m.data(), m.rows(), m.cols(), position);
  }
}

void CoreEngine::PrintProgressLine(int64_t index, size_t total, const Instruction& instruction,
                                   const QuantumCircuit& circuit) {
  // index + 1 makes the numbering start at 1.
  PrintToUser(
      detail::ProgressLine(index + 1, total, FormatInstruction(instruction, circuit), Engine().GetMemoryUsageText()));
}

void CoreEngine::TakeBoundaryStep(QuantumCircuit& circuit, bool atStartOfWalk) {
  Engine().SettleQubitOrder();
  circuit.final_layout.clear();
  Engine().QubitRemapVector.clear();
  // The state is handed over only for that backend, with transfer on and a GPU engine. At the
  // start of the walk, it is handed over only when the measurements are terminal.
  const bool handOver = settings_.backend_name == "birch_zentrix" && settings_.transfer_to_cpu &&
                        (!atStartOfWalk || circuit.terminal_measurements) && kind_.family == EngineFamily::Gpu;
  if (handOver) {
    HandOverToCpu(circuit);
  } else if (circuit.shots > 1) {
    Engine().CreateBackup();
  }
}

}  // namespace zentrix
