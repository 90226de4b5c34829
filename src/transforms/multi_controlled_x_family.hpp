#pragma once
// X, Y, Z, H, S and T controlled by a list of qubits.
#include <cstdint>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Appends the X controlled by `controls` (distinct, ascending, not the target)
// to `target` as one instruction: cx for one control, the ccx, c3x and c4x
// blocks for two to four, and from five on an "mcx" block (or `label`) whose
// body is h, the cu1(pi) synthesis, h on the target. Unchecked qubits as for
// DecomposeCcx. Returns 0 or the status of the construction (nothing appended).
int32_t AppendMultiControlledX(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                               InstructionList& target, const std::string& label);

}  // namespace zentrix
