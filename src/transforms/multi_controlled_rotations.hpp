#pragma once
// Rotations of one target controlled by a list of qubits: RX(theta), RY(theta)
// and, for the Z rotation, the phase form diag(1, E(theta)) when every control is 1.
#include <cstdint>
#include <string>
#include <vector>

#include "circuit/parameter.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Each pushes one composite block onto the back of `target`: labelled `label`
// or "mcrx" / "mcry" / "mcrz", on the controls then the target (marked used),
// control count n, holding theta as its value (or the parameter's name). Its
// body is one cu step for one control, the Gray-code synthesis for more. The
// controls must be non-empty, distinct, inside the circuit and not the target;
// nothing is checked here. Returns 0; a failed synthesis throws RunTimeError
// "Error handling multi control gate." and pushes nothing.
int32_t DecomposeMcrx(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label);
int32_t DecomposeMcrx(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label);
int32_t DecomposeMcry(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label);
int32_t DecomposeMcry(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label);
int32_t DecomposeMcrz(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label);
int32_t DecomposeMcrz(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label);

// The phase E(theta) when every control and the target are 1: one "mcphase"
// block (or `label`) filled by the cp synthesis for every control count, with
// the same contract as the rotations.
int32_t DecomposeMcphase(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                         uint64_t target_qubit, InstructionList& target, const std::string& label);
int32_t DecomposeMcphase(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                         uint64_t target_qubit, InstructionList& target, const std::string& label);

}  // namespace zentrix
