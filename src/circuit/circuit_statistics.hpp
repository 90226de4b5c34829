#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "circuit/instruction_list.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Read-only views of a circuit. Every walker looks through composite blocks into
// their bodies, to any depth, and never counts a block itself.

// total_qubits plus the number of classical bits.
int32_t CircuitWidth(const QuantumCircuit& circuit);
// Instructions other than barriers (measurements, resets and delays count).
int32_t CircuitSize(const QuantumCircuit& circuit);
// One counter per qubit: every instruction adds 1 to each of its qubits
// independently; a barrier lifts every counter to the current maximum. The
// largest counter; 0 without qubits. RunTimeError "Error allocating memory in
// depth" when the counters cannot be allocated.
int32_t CircuitDepth(const QuantumCircuit& circuit);
// Removes every instruction; gates that named them see them gone. The layout
// optimiser's renumbering goes too (and the final layout when it is that
// renumbering, not yet consumed by a run). Nothing else changes.
void ClearCircuit(QuantumCircuit& circuit);

// Operation counts by OpenQASM gate name, in byte order of the names. The run
// layer fills its usage record with the same walk.
using OperationCounts = std::map<std::string, int32_t>;
void CountOpsRecursive(const InstructionList& list, OperationCounts& counts);
OperationCounts CountOps(const QuantumCircuit& circuit);

// Instructions on exactly one qubit / on two or more (kind-42 barriers skipped).
int32_t NumConnectedComponents(const QuantumCircuit& circuit);
int32_t NumNonlocalGates(const QuantumCircuit& circuit);

// Executor timestamps (system-clock nanoseconds) of a qubit's first start and last
// end, delays (kind 55) passed over; 0 when no instruction has one.
int64_t FindQubitFirstStartTime(const InstructionList& list, int64_t qubit);
int64_t FindQubitLastEndTime(const InstructionList& list, int64_t qubit);
// In whole milliseconds relative to the first top-level instruction's start:
// -1.0 / 0.0 for a circuit that has not run or a qubit no timed instruction touches.
double QubitStartTime(const QuantumCircuit& circuit, int32_t qubit);
double QubitDuration(const QuantumCircuit& circuit, int32_t qubit);

// Per two-qubit instruction: the larger index in the high 32 bits, the smaller in the low.
void CollectTwoQubitPairs(const InstructionList& list, std::vector<uint64_t>& pairs);
// 5 per weighing one-qubit gate, 5*(num_qubits+1) per one-qubit reset and
// 7*(distance+1) per two-qubit instruction; 0 for a missing circuit.
int64_t GetCircuitComplexity(const QuantumCircuit* circuit);

// The process-wide default-name counter, low 32 bits as a signed value.
int32_t CircuitInstances();

}  // namespace zentrix
