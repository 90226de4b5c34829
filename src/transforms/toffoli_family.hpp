#pragma once
// The doubly controlled gates as composite blocks of basis gates: ccx, ccz and
// cswap, whose decompositions the controlled-circuit builder also uses, and the
// relative-phase rccx.
#include <cstdint>
#include <string>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Each pushes one composite block onto the back of `target`, labelled `label`
// or by default "ccx", "ccz" or "cswap", on the qubits in argument order, its
// body the basis gates of the qelib1.inc definition (15, 17 and 17 of them, each
// labelled `label`), and marks its qubits used in the circuit. The qubits are
// not checked here: one outside the circuit, or two equal ones, are refused by
// the append primitives and the target list stays as it was. Returns 0, or the
// first nonzero status of a basis gate (nothing pushed).
int32_t DecomposeCcx(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t target_qubit,
                     InstructionList& target, const std::string& label);
int32_t DecomposeCcz(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t target_qubit,
                     InstructionList& target, const std::string& label);
int32_t DecomposeCswap(QuantumCircuit& circuit, uint64_t control, uint64_t target1, uint64_t target2,
                       InstructionList& target, const std::string& label);

}  // namespace zentrix
