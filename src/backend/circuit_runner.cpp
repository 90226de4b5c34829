#include <cstdint>
#include <vector>

#include "backend/core_engine.hpp"
#include "backend/diagonal_gate_run.hpp"
#include "backend/program_outcome.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/run_preparation.hpp"
#include "transforms/chain_layout.hpp"

namespace zentrix {

namespace {

std::vector<size_t> LayoutAsPositions(const std::vector<int64_t>& layout) {
  return std::vector<size_t>(layout.begin(), layout.end());
}

}  // namespace

void CoreEngine::PrepareState(const QuantumCircuit& circuit, int64_t start) {
  Engine().InitializeState(circuit.max_bond_dimension, circuit.engine_setting != 0, circuit.asynchronous_run,
                           circuit.global_phase);
  Engine().SetSequentialMeasureFlag(circuit.sequential_measurements);
  if (start != 0 || circuit.restored_state) return;
  // Qubits of the zero state move along the chain for free.
  const bool inDouble = kind_.double_precision;
  const StartingChain chain = StartingChainFor(
      circuit, [inDouble](const Instruction& gate) { return IsDiagonalTwoQubitGate(gate, inDouble); });
  if (!chain.order.empty()) {
    Engine().ReorderQubits(chain.order);
    Engine().ExpectMeetings(chain.pairs);
  }
}

ShotOutcome CoreEngine::RunCircuit(QuantumCircuit& circuit, bool generateAmplitude, int64_t firstInstruction,
                                   int64_t endInstruction) {
  const auto instructionCount = static_cast<int64_t>(circuit.instruction_list.size());
  bool execute = true;
  bool prepare = true;
  bool resumed = false;  // a later shot from the backup of a checked first one
  int64_t start = 0;
  if (!initialized) {
    Engine().QubitRemapVector = LayoutAsPositions(circuit.final_layout);
    prepare = firstInstruction == 0;
    start = firstInstruction;
    // An incremental run with nothing appended since the last one only reads the bits.
    execute = endInstruction == 0 || firstInstruction < endInstruction;
  } else if (circuit.first_measure_index == instructionCount) {
    // Nothing measured or reset: the final state, and its bits, stay as the first shot left them.
    execute = false;
  } else if (firstInstruction != 0) {
    prepare = false;
    start = firstInstruction;
    execute = endInstruction == 0 || firstInstruction < endInstruction;
  } else if (endInstruction == 0 && Engine().HasBackup()) {
    // Later shots resume from the backup at the first measurement or reset;
    // without a backup they run the whole circuit again.
    const int64_t boundary = circuit.first_measure_index;
    start = boundary < 0 || boundary > instructionCount ? 0 : boundary;
    resumed = start != 0;
  }

  if (execute) {
    if (prepare) PrepareState(circuit, start);
    ExecuteInstructions(circuit, circuit.instruction_list, start, false, endInstruction);
    // Measurements refuse such a state, but a pass that ends without one would report it as a
    // result. A resumed shot replays on the checked backup what the first shot ran: its
    // measurements see to it, and the run checks the state it leaves at its end.
    if (!resumed) Engine().RequireFiniteState();
    if (endInstruction == 0) {
      Engine().RemapQubits(LayoutAsPositions(circuit.final_layout));
      circuit.final_layout.clear();
      Engine().QubitRemapVector.clear();
      initialized = true;
    }
  }

  ShotOutcome outcome;
  outcome.bits = Engine().GetClbitsText();
  ApplyFinalLayout(circuit, outcome.bits);
  if (generateAmplitude) outcome.amplitude = Engine().GetAmplitude(outcome.bits);
  if (program_bits) ApplyProgramOutcome(circuit, *program_bits, outcome);
  return outcome;
}

}  // namespace zentrix
