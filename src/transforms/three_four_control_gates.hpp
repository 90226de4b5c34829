#pragma once
// The gates with three and four controls as composite blocks of basis gates:
// c3x, c3sqrtx, c4x and the relative-phase rcccx, after their qelib1.inc
// definitions.
#include <cstdint>
#include <string>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Appends the 31 basis gates of the c3x body (controls a, b, c; target d) to the
// body of `block`, each labelled `label`. Returns 0; a failing step throws.
int32_t AppendC3xBody(QuantumCircuit& circuit, uint64_t a, uint64_t b, uint64_t c, uint64_t d, Instruction& block,
                      const std::string& label);
// The 27 basis gates of the three-controlled square root of X, likewise.
int32_t AppendC3sqrtxBody(QuantumCircuit& circuit, uint64_t a, uint64_t b, uint64_t c, uint64_t d, Instruction& block,
                          const std::string& label);

// Push one block onto the back of `target`: "c3x" (control count 3, the c3x
// body) or "c4x" (control count 4, 95 basis gates in one flat body), labelled
// `label` when it is not empty, its qubits marked used in the circuit. Unchecked
// qubits as for DecomposeCcx. Returns 0; nothing is pushed when a step fails.
int32_t DecomposeC3x(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t control3,
                     uint64_t target_qubit, InstructionList& target, const std::string& label);
int32_t DecomposeC4x(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t control3,
                     uint64_t control4, uint64_t target_qubit, InstructionList& target, const std::string& label);

}  // namespace zentrix
