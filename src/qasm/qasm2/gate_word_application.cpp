#include "qasm/qasm2/gate_word_application.hpp"

#include <string>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/gate_method_frame.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::qasm2_import {

const GateWord* FindGateWord(std::string_view text) { return zentrix::FindGateWord(text, kWordInQASM2); }

QASM2Application ApplicationOf(const GateWord& word) {
  switch (word.route) {
    case GateRoute::Operands: return QASM2Application::Fixed;
    case GateRoute::OnEachQubit:
    case GateRoute::Reset: return QASM2Application::Broadcast;
    case GateRoute::Delay: return QASM2Application::Delay;
    case GateRoute::Barrier: return QASM2Application::Barrier;
    case GateRoute::Measure: return QASM2Application::Measure;
    case GateRoute::Nop:
    case GateRoute::GlobalPhase:
    case GateRoute::Matrix:
    case GateRoute::UserGate: break;
  }
  return QASM2Application::None;
}

std::unique_ptr<Gate> ApplyGateWord(QuantumCircuit& circuit, const GateWord& word, std::span<const int64_t> qubits,
                                    std::span<const double> params) {
  const CircuitGate gate = WordGate(word);
  if (gate.call != nullptr) return gate.call(circuit, qubits, params);
  if (gate.kind == GateUnset) throw NotImplemented("QuantumCircuit." + std::string(gate.method));
  // The same qubits read as unsigned, the type the rows take (an object may be
  // read through the unsigned type of its own): no list is made per gate.
  const std::span<const uint64_t> row_qubits(reinterpret_cast<const uint64_t*>(qubits.data()), qubits.size());
  return AppendGateKindGate(circuit, gate.kind, row_qubits, std::vector<double>(params.begin(), params.end()), "");
}

}  // namespace zentrix::qasm2_import
