#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Attaching another circuit, or the operation a Gate names, to a circuit as one
// composite block whose body is a copy of the other's instructions renumbered
// into this circuit's bits. The qubit and clbit lists are the caller's maps:
// entry i is where the other's qubit (clbit) i lands; an empty list asks for
// the default map. Every check runs, and the whole block is built, before any
// circuit changes: a refusal is a RunTimeError and leaves everything as it was.
//
// For a Gate, the gate instruction is the first of its Instructions still alive;
// a Gate naming none raises RunTimeError "The gate has no instruction to attach.".
// A body qubit q lands on qubit_map[j], j the position of q in the gate
// instruction's qubits; a body clbit c on clbit_map[c]. A gate instruction that
// is not a composite block becomes a block holding one copy of it.

// Attach at the end of target; return 0.
int32_t AppendCircuit(QuantumCircuit& target, const QuantumCircuit& other, std::vector<int64_t> qubits,
                      std::vector<int64_t> clbits);
int32_t AppendGate(QuantumCircuit& target, const Gate& gate, std::vector<int64_t> qubits,
                   std::vector<int64_t> clbits);

// Attach at the end, or at the front with `front`. With `inplace` target itself
// changes and the result is nullptr; otherwise target is left unchanged and the
// result is a copy of it (named as target) holding the block.
std::unique_ptr<QuantumCircuit> ComposeCircuit(QuantumCircuit& target, const QuantumCircuit& other,
                                               std::vector<int64_t> qubits, std::vector<int64_t> clbits, bool front,
                                               bool inplace);
std::unique_ptr<QuantumCircuit> ComposeGate(QuantumCircuit& target, const Gate& gate, std::vector<int64_t> qubits,
                                            std::vector<int64_t> clbits, bool front, bool inplace);

// The last steps, for maps that passed the checks above: build the block, mark
// its qubits used in target and link it at the front or the back; return 0. An
// index outside the maps, or a map entry outside target, still raises the map
// texts before anything changes.
int32_t AttachCircuit(QuantumCircuit& target, const QuantumCircuit& other, const std::vector<int64_t>& qubit_map,
                      const std::vector<int64_t>& clbit_map, bool front);
int32_t AttachGate(QuantumCircuit& target, const Instruction& gate_instruction,
                   const std::vector<int64_t>& qubit_map, const std::vector<int64_t>& clbit_map, bool front);

}  // namespace zentrix
