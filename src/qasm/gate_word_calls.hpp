#pragma once
// The circuit methods behind the gate words the gate table has no appending
// row for: the statement words and the gates built from basis gates. Both QASM
// readers append them through these calls, qubits in operand order (controls
// first), values in parameter order, label "".
#include <memory>
#include <span>

namespace zentrix {

class Gate;
class QuantumCircuit;

// Calls the circuit's gate method for one gate. Returns the new gate, or
// nullptr when the circuit refused it; the method's own exceptions pass.
using GateWordCall = std::unique_ptr<Gate> (*)(QuantumCircuit& circuit, std::span<const int64_t> qubits,
                                               std::span<const double> params);

namespace gate_word_calls {

std::unique_ptr<Gate> BarrierOver(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
// The span holds the measured qubit, then its classical bit.
std::unique_ptr<Gate> MeasureInto(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> Reset(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
// The duration is truncated to a 32-bit integer already.
std::unique_ptr<Gate> DelayNs(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> Ccx(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> Cswap(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> Rccx(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> Rc3x(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> C3x(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> C3sqrtx(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);
std::unique_ptr<Gate> C4x(QuantumCircuit& c, std::span<const int64_t> q, std::span<const double> a);

}  // namespace gate_word_calls
}  // namespace zentrix
