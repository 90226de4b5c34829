#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "foundation/performance_mode.hpp"

namespace zentrix {

// What a run needs written on its circuit before it starts (the backend's run
// preparation calls the first three), and the permutation of its measured bit
// strings afterwards.

// Maximum bond dimension for a run mode on a circuit of `qubits` qubits (quantum
// plus ancilla). CUSTOM gives custom_value; HIGHESTEFFICIENCY, AUTOMATIC and any
// value above CUSTOM follow the qubit-count ladder.
uint64_t MaxBondDimension(PerformanceMode mode, int64_t qubits, uint64_t custom_value);

// Sets max_bond_dimension from the mode and the circuit's total_qubits, and stores the mode.
void SetPerformanceMode(QuantumCircuit& circuit, PerformanceMode mode, uint64_t custom_value);

// Measure, reset, or a composite block holding one at any depth: the first such
// top-level instruction ends the measurement-free prefix.
bool IsMeasuringInstruction(const Instruction& instruction);

// Where the measurement-free prefix ends (first_measure_index: the index of the
// first top-level measure, reset or block holding one; the instruction count when
// there is none), whether everything from there on is measure, kind-42 barrier,
// i or id (terminal_measurements), and, only then, whether those measurements
// read consecutive ascending qubits (sequential_measurements; false otherwise).
// The search starts at top-level instruction `from`: what comes before it counts
// as part of the prefix.
void FindTerminalMeasurements(QuantumCircuit& circuit, int64_t from = 0);

// Refuses a circuit that still holds unassigned parameters (RunTimeError).
void RefuseUnassignedParameters(const QuantumCircuit& circuit);

// Removes, per qubit, the last measurement or barrier on it when nothing else
// touches the qubit afterwards (composite bodies walked in place; blocks stay),
// then sets first_measure_index to the top-level instruction count. With
// `inplace` the circuit changes and the result is nullptr; otherwise a copy
// changes and is returned.
std::unique_ptr<QuantumCircuit> RemoveFinalMeasurements(QuantumCircuit& circuit, bool inplace);

// The final layout a run starts with: the run option "final_layout" when given;
// otherwise the layout optimiser's renumbering of the prefix, so that every run
// (not only the first, which consumes final_layout) returns to circuit order at
// the first measurement; otherwise the circuit's final layout as it stands.
// Run preparation stores the result as the circuit's final layout.
std::vector<int64_t> LayoutForRun(const QuantumCircuit& circuit, const std::vector<int64_t>& run_option_layout);

// Moves the character at position p of a measured bit string to position
// final_layout[p]. Only positions below the text's length take part; the first
// position naming a target wins; a target no position names keeps its character.
// An empty layout, or a text longer than the layout, is left unchanged.
void ApplyFinalLayout(const QuantumCircuit& circuit, std::string& bits);

}  // namespace zentrix
