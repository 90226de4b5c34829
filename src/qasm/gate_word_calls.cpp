#include "qasm/gate_word_calls.hpp"

#include <vector>

#include "circuit/gate.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/quantum_circuit.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix::gate_word_calls {

namespace {

using Qubits = std::span<const int64_t>;

// One qubit of a call as the gate methods take it.
uint64_t Q(Qubits qubits, size_t n) { return static_cast<uint64_t>(qubits[n]); }

}  // namespace

using GatePtr = std::unique_ptr<Gate>;
using Angles = std::span<const double>;

GatePtr BarrierOver(QuantumCircuit& c, Qubits q, Angles) { return c.barrier(std::vector<int64_t>(q.begin(), q.end())); }
GatePtr MeasureInto(QuantumCircuit& c, Qubits q, Angles) { return c.measure(Q(q, 0), Q(q, 1), ""); }
GatePtr Reset(QuantumCircuit& c, Qubits q, Angles) { return c.reset(Q(q, 0), ""); }
// The nanoseconds as given, as the delay method keeps them: its whole count of
// a unit stops at 2^31 - 1, short of what a written delay may last.
GatePtr DelayNs(QuantumCircuit& c, Qubits q, Angles a) {
  const uint64_t qubit = Q(q, 0);
  return AppendGateKindGate(c, GateDelay, {&qubit, 1}, {a[0]}, "");
}
GatePtr Ccx(QuantumCircuit& c, Qubits q, Angles) { return ccx(c, Q(q, 0), Q(q, 1), Q(q, 2), ""); }
GatePtr Cswap(QuantumCircuit& c, Qubits q, Angles) { return cswap(c, Q(q, 0), Q(q, 1), Q(q, 2), ""); }
GatePtr Rccx(QuantumCircuit& c, Qubits q, Angles) { return rccx(c, Q(q, 0), Q(q, 1), Q(q, 2), ""); }
GatePtr Rc3x(QuantumCircuit& c, Qubits q, Angles) { return rc3x(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), ""); }
GatePtr C3x(QuantumCircuit& c, Qubits q, Angles) { return c3x(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), ""); }
GatePtr C3sqrtx(QuantumCircuit& c, Qubits q, Angles) { return c3sqrtx(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), ""); }
GatePtr C4x(QuantumCircuit& c, Qubits q, Angles) { return c4x(c, Q(q, 0), Q(q, 1), Q(q, 2), Q(q, 3), Q(q, 4), ""); }

}  // namespace zentrix::gate_word_calls
