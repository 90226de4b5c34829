/*
 * Appends fixed single-qubit gates, one instruction per selected qubit. Each public method passes
 * a pointer to its own append member to AppendFixedGateOnEachQubit, which wraps it in a per-qubit
 * lambda. The looping and gate bookkeeping are left to AppendOnEachQubit with
 * GateCompletion::OnEachInstruction. The template argument alone decides the returned gate type,
 * while the member pointer alone decides what is appended, so the two must be paired by hand. id
 * forwards to i.
 */
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

namespace {

using OneQubitAppender = int32_t (QuantumCircuit::*)(uint64_t, InstructionList&, const std::string&);

// Every fixed gate from h to z goes through here. A change to how the label or the completion mode
// is passed therefore affects all of them at once.
template <class GateClass>
std::unique_ptr<GateClass> AppendFixedGateOnEachQubit(QuantumCircuit& circuit, const QubitSelection& qubits,
                                                      const std::string& label, OneQubitAppender appender) {
  return AppendOnEachQubit<GateClass>(circuit, qubits, label, GateCompletion::OnEachInstruction, [&](uint64_t qubit) {
    // The member pointer is called on circuit and writes to that circuit's own instruction_list.
    // Every selected qubit receives the same label.
    return (circuit.*appender)(qubit, circuit.instruction_list, label);
  });
}

}  // namespace

std::unique_ptr<HGate> QuantumCircuit::h(const QubitSelection& qubits, const std::string& label) {
  // The HGate template argument and &QuantumCircuit::AppendH are paired only by hand, and the same
  // holds for each method below.
  return AppendFixedGateOnEachQubit<HGate>(*this, qubits, label, &QuantumCircuit::AppendH);
}

std::unique_ptr<XGate> QuantumCircuit::x(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<XGate>(*this, qubits, label, &QuantumCircuit::AppendX);
}

std::unique_ptr<IGate> QuantumCircuit::i(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<IGate>(*this, qubits, label, &QuantumCircuit::AppendI);
}

// A second name for i: opcode 3 too, never the catalogue's separate id row.
std::unique_ptr<IGate> QuantumCircuit::id(const QubitSelection& qubits, const std::string& label) {
  return i(qubits, label);
}

std::unique_ptr<TGate> QuantumCircuit::t(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<TGate>(*this, qubits, label, &QuantumCircuit::AppendT);
}

std::unique_ptr<SGate> QuantumCircuit::s(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<SGate>(*this, qubits, label, &QuantumCircuit::AppendS);
}

std::unique_ptr<TdgGate> QuantumCircuit::tdg(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<TdgGate>(*this, qubits, label, &QuantumCircuit::AppendTdg);
}

std::unique_ptr<SdgGate> QuantumCircuit::sdg(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<SdgGate>(*this, qubits, label, &QuantumCircuit::AppendSdg);
}

std::unique_ptr<SXGate> QuantumCircuit::sx(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<SXGate>(*this, qubits, label, &QuantumCircuit::AppendSX);
}

std::unique_ptr<SXdgGate> QuantumCircuit::sxdg(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<SXdgGate>(*this, qubits, label, &QuantumCircuit::AppendSXdg);
}

std::unique_ptr<YGate> QuantumCircuit::y(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<YGate>(*this, qubits, label, &QuantumCircuit::AppendY);
}

std::unique_ptr<ZGate> QuantumCircuit::z(const QubitSelection& qubits, const std::string& label) {
  return AppendFixedGateOnEachQubit<ZGate>(*this, qubits, label, &QuantumCircuit::AppendZ);
}

}  // namespace zentrix
