#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// QuantumCircuit.control: a new circuit whose qubits 0 .. n-1 are controls and
// whose qubit q + n is the source's qubit q, holding every operation of the
// source controlled on all n controls (barriers are dropped) and the source's
// global phase as a phase on the controls; its own global phase is 0.0.
//
// ctrl_state (empty, or n characters '0'/'1') wraps the controls whose character
// is '1' in X gates, the last character belonging to control 0; the characters
// are echoed to standard output, each followed by a blank, before and after the
// body is built. The result has one unnamed quantum register of n + Q qubits
// and, when the source has classical bits, one unnamed classical register of
// as many (else n + Q classical bits and the classical-bits notice). Its name is
// label, else "circuit_" + CircuitNameCounter (which advances); num_ctrl_qubits is n.
//
// Refusals, in this order, all RunTimeError unless said: n < 1 "Atleast one
// control qubit is expected."; a ctrl_state of another length "Number of control
// qubits should match the length of control state string"; another character
// "Control state string has illegal characters."; the first top-level operation
// without a controlled form "Gate <name> is not supported at this time for this
// operation"; n + Q above 1000 std::range_error "Invalid number of qubits
// passed."; more than 1000 classical bits std::range_error "Invalid number of
// classical bits passed.".
std::unique_ptr<QuantumCircuit> ControlCircuit(const QuantumCircuit& source, int32_t num_ctrl_qubits,
                                               const std::string& label, const std::string& ctrl_state);

// Appends to `destination`, for every operation of `source` in order, its form
// controlled on the circuit's qubits 0 .. num_controls-1, with each source qubit
// q moved to q + num_controls, built with the circuit's appenders and
// decompositions and an empty label. An operation without a rule for that
// control count is refused as ControlCircuit refuses it.
void BuildMultiControlledGate(int64_t num_controls, const InstructionList& source, QuantumCircuit& circuit,
                              InstructionList& destination);

}  // namespace zentrix
