#pragma once
// The steps every gate method shares: walking the addressed qubits, building a
// matrix in the precision in use, and filling in the gate handed back. The
// gate_methods_*.cpp files are written with these.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gates/gate_kinds.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

// When a gate method ties the gate it returns to the circuit (name = label,
// circuit, num_qubits 1, num_clbits 0).
enum class GateCompletion {
  // On each recorded instruction: an empty list or register gives a bare gate
  // (no name, no circuit, num_qubits 0). The fixed gates.
  OnEachInstruction,
  // Once after the walk, whatever it appended. The angle-taking gates.
  AfterWalk,
};

// Calls step(qubit) for every qubit the selection addresses, in order; each step
// appends one instruction at the tail of circuit.instruction_list and returns 0,
// or throws, which ends the walk (earlier instructions stay, the gate is dropped).
// A single qubit whose step reports a nonzero status gives no gate.
template <class GateClass, class Step>
std::unique_ptr<GateClass> AppendOnEachQubit(QuantumCircuit& circuit, const QubitSelection& qubits,
                                             const std::string& label, GateCompletion completion, Step&& step) {
  auto gate = std::make_unique<GateClass>(label);
  auto complete = [&] {
    gate->name = label;
    gate->SetCircuit(circuit);
    gate->num_qubits = 1;
    gate->num_clbits = 0;
  };
  for (size_t n = 0; n < qubits.size(); ++n) {
    if (step(qubits.at(n)) != 0) {
      if (qubits.is_single()) return nullptr;
      continue;
    }
    gate->AddInstruction(circuit.instruction_list.back());
    if (completion == GateCompletion::OnEachInstruction) complete();
  }
  if (completion == GateCompletion::AfterWalk) complete();
  return gate;
}

// As AppendOnEachQubit for the angle-taking gates: completed after the walk and
// carrying the argument texts (angle texts or parameter names).
template <class GateClass, class Step>
std::unique_ptr<GateClass> AppendAngleGate(QuantumCircuit& circuit, const QubitSelection& qubits,
                                           const std::string& label, std::vector<std::string> texts, bool parameterized,
                                           Step&& step) {
  auto gate = AppendOnEachQubit<GateClass>(circuit, qubits, label, GateCompletion::AfterWalk, step);
  if (gate) {
    gate->param_texts = std::move(texts);
    gate->parameterized = parameterized;
  }
  return gate;
}

// Reads DoublePrecisionEnabled once, makes the matrix with build(Real{}) in that
// precision and hands it to the one-qubit primitive of the same precision.
template <class Build>
int32_t AppendOneQubitMatrix(QuantumCircuit& circuit, Gates opcode, Build&& build, uint64_t qubit,
                             const std::vector<double>& params, InstructionList& target, const std::string& label) {
  if (DoublePrecisionEnabled.load()) {
    return circuit.AppendOneQubitInstructionDouble(opcode, build(double{}), qubit, params, target, label);
  }
  return circuit.AppendOneQubitInstructionFloat(opcode, build(float{}), qubit, params, target, label);
}

// The same for a parameterised instruction: names instead of values.
template <class Build>
int32_t AppendOneQubitPlaceholder(QuantumCircuit& circuit, Gates opcode, Build&& build, uint64_t qubit,
                                  const std::vector<std::string>& names, InstructionList& target,
                                  const std::string& label) {
  if (DoublePrecisionEnabled.load()) {
    return circuit.AppendOneQubitParameterizedInstructionDouble(opcode, build(double{}), qubit, names, target, label);
  }
  return circuit.AppendOneQubitParameterizedInstructionFloat(opcode, build(float{}), qubit, names, target, label);
}

// The two-qubit counterparts: qubit1 is the first qubit of the pair (the
// control of a controlled gate), the low bit of the 4x4 matrix.
template <class Build>
int32_t AppendTwoQubitMatrix(QuantumCircuit& circuit, Gates opcode, Build&& build, uint64_t qubit1, uint64_t qubit2,
                             const std::vector<double>& params, InstructionList& target, const std::string& label) {
  if (DoublePrecisionEnabled.load()) {
    return circuit.AppendTwoQubitInstructionDouble(opcode, build(double{}), qubit1, qubit2, params, target, label);
  }
  return circuit.AppendTwoQubitInstructionFloat(opcode, build(float{}), qubit1, qubit2, params, target, label);
}

template <class Build>
int32_t AppendTwoQubitPlaceholder(QuantumCircuit& circuit, Gates opcode, Build&& build, uint64_t qubit1,
                                  uint64_t qubit2, const std::vector<std::string>& names, InstructionList& target,
                                  const std::string& label) {
  if (DoublePrecisionEnabled.load()) {
    return circuit.AppendTwoQubitParameterizedInstructionDouble(opcode, build(double{}), qubit1, qubit2, names,
                                                                target, label);
  }
  return circuit.AppendTwoQubitParameterizedInstructionFloat(opcode, build(float{}), qubit1, qubit2, names, target,
                                                             label);
}

// A two-qubit gate method: step() appends the one instruction at the tail of
// circuit.instruction_list and returns 0, or throws (nothing appended, no gate).
// The gate names that instruction and carries the argument texts (angle texts
// or parameter names; none for the fixed gates).
template <class GateClass, class Step>
std::unique_ptr<GateClass> AppendTwoQubitGate(QuantumCircuit& circuit, const std::string& label,
                                              std::vector<std::string> texts, bool parameterized, Step&& step) {
  if (step() != 0) return nullptr;
  auto gate = std::make_unique<GateClass>(label);
  gate->AddInstruction(circuit.instruction_list.back());
  gate->name = label;
  gate->SetCircuit(circuit);
  gate->num_qubits = 2;
  gate->num_clbits = 0;
  gate->param_texts = std::move(texts);
  gate->parameterized = parameterized;
  return gate;
}

// The appender over a row of the gate table: one instruction of `opcode` on its
// one or two qubits (the first one the control of a controlled gate), with the
// row's matrix built from `values` in the precision in use and the values kept.
int32_t AppendGateKind(QuantumCircuit& circuit, Gates opcode, std::initializer_list<uint64_t> qubits,
                       const std::vector<double>& values, InstructionList& target, const std::string& label);
// The same for a parameterised kind: its placeholder matrix and the parameter names.
int32_t AppendGateKindPlaceholder(QuantumCircuit& circuit, Gates opcode, std::initializer_list<uint64_t> qubits,
                                  const std::vector<std::string>& names, InstructionList& target,
                                  const std::string& label);

// The gate method of a row of the gate table, for a reader that appends rows
// by kind: one instruction of `opcode` on its one or two qubits with `values`,
// handed back as a plain Gate built as the row's own method builds its class.
std::unique_ptr<Gate> AppendGateKindGate(QuantumCircuit& circuit, Gates opcode, std::span<const uint64_t> qubits,
                                         const std::vector<double>& values, const std::string& label);

// A block on no qubit is no statement any OpenQASM text can hold: RunTimeError
// "The qubit list is empty.", checked before anything changes.
void RequireSomeQubit(std::span<const int64_t> qubits);

// A gate on several qubits acts on each of them once: std::invalid_argument
// (Python ValueError) "The qubit list holds qubit <q> more than once." at the
// first repeat, checked before anything changes.
void RequireDistinctQubits(std::span<const int64_t> qubits);

// Each angle as DoubleToString writes it, in argument order.
std::vector<std::string> AngleTexts(const std::vector<double>& angles);
// Each parameter's name, in argument order.
template <class... Parameters>
std::vector<std::string> ParameterNames(const Parameters&... parameters) {
  return {parameters.name...};
}

}  // namespace zentrix
