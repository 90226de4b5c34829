#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/gate_classes.hpp"
#include "circuit/parameter.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Gates on three or more qubits, built from basis gates by the syntheses of this
// layer; the bindings register them as QuantumCircuit methods. Each call appends
// exactly one instruction to circuit.instruction_list (a composite block of basis gates, or with a
// single control the plain two-qubit controlled gate) and returns a gate naming
// it, labelled and named by `label`; a block without a label takes the gate's
// default block name. Arguments are checked before anything changes.
//
// Three to five fixed qubits, all distinct and inside the circuit, else
// RunTimeError "Invalid qubit passed to the gate instruction." (ccx family) or,
// for a qubit outside the circuit, "Invalid Parameter passed to the gate
// instruction." (three and four controls).
std::unique_ptr<CCXGate> ccx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<CCXGate> toffoli(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                 uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<CCZGate> ccz(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<CSWAPGate> cswap(QuantumCircuit& circuit, uint64_t control_qubit, uint64_t target_qubit1,
                                 uint64_t target_qubit2, const std::string& label = "");
std::unique_ptr<CSWAPGate> fredkin(QuantumCircuit& circuit, uint64_t control_qubit, uint64_t target_qubit1,
                                   uint64_t target_qubit2, const std::string& label = "");
// The Toffoli up to relative phases.
std::unique_ptr<RCCXGate> rccx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                               uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<RCCCXGate> rcccx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                 uint64_t control_qubit3, uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<RCCCXGate> rc3x(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                uint64_t control_qubit3, uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<C3SQRTX> c3sqrtx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                 uint64_t control_qubit3, uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<MCXGate> c3x(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t control_qubit3, uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<MCXGate> c4x(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t control_qubit3, uint64_t control_qubit4, uint64_t target_qubit,
                             const std::string& label = "");

// Gates controlled by a list of qubits. The list is checked as given (empty,
// target among it, target outside the circuit, a control outside it: see
// CheckedControls for the texts), then sorted and rid of repeats. ancilla_qubits,
// mode and use_basis_gates are accepted and have no effect.
std::unique_ptr<MCXGate> mcx(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>& ancilla_qubits = {}, const std::string& mode = "noancilla",
                             const std::string& label = "");
std::unique_ptr<MCXGate> mct(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>& ancilla_qubits = {}, const std::string& mode = "noancilla",
                             const std::string& label = "");
std::unique_ptr<MCYGate> mcy(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>& ancilla_qubits = {}, const std::string& mode = "noancilla",
                             const std::string& label = "");
std::unique_ptr<MCZGate> mcz(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>& ancilla_qubits = {}, const std::string& mode = "noancilla",
                             const std::string& label = "");
std::unique_ptr<MCHGate> mch(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>& ancilla_qubits = {}, const std::string& mode = "noancilla",
                             const std::string& label = "");
std::unique_ptr<MCSGate> mcsgate(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits,
                                 uint64_t target_qubit, const std::vector<int64_t>& ancilla_qubits = {},
                                 const std::string& mode = "noancilla", const std::string& label = "");
std::unique_ptr<MCTGate> mctgate(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits,
                                 uint64_t target_qubit, const std::vector<int64_t>& ancilla_qubits = {},
                                 const std::string& mode = "noancilla", const std::string& label = "");
// Rotations of the target when every control is 1: RX(lambda), RY(lambda), and
// for mcrz the phase form diag(1, E(lambda)).
std::unique_ptr<MCRXGate> mcrx(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCRXGate> mcrx(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                               bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCRYGate> mcry(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCRYGate> mcry(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                               bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCRZGate> mcrz(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCRZGate> mcrz(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                               bool use_basis_gates = false, const std::string& label = "");
// The phase E(lambda) when every control and the target are 1.
std::unique_ptr<MCPGate> mcp(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                             uint64_t target_qubit, const std::string& label = "");
std::unique_ptr<MCPGate> mcp(QuantumCircuit& circuit, const Parameter& lambda,
                             const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::string& label = "");
std::unique_ptr<MCR1Gate> mcr1(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCR1Gate> mcr1(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                               bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCU3Gate> mcu3(QuantumCircuit& circuit, double theta, double phi, double lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                               bool use_basis_gates = false, const std::string& label = "");
std::unique_ptr<MCU3Gate> mcu3(QuantumCircuit& circuit, const Parameter& theta, const Parameter& phi,
                               const Parameter& lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool use_basis_gates = false, const std::string& label = "");
// rxx(theta) on every pair of the listed qubits, which must be at least one
// (RunTimeError "The qubit list is empty.") and distinct (RunTimeError "The
// qubit list is not unique.").
std::unique_ptr<GMSGate> gms(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& qubit_list,
                             const std::string& label = "");
std::unique_ptr<GMSGate> gms(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& qubit_list,
                             const std::string& label = "");
std::unique_ptr<GMSGate> ms(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& qubit_list,
                            const std::string& label = "");
std::unique_ptr<GMSGate> ms(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& qubit_list,
                            const std::string& label = "");

}  // namespace zentrix
