/*
 * Appends one instruction for a gate-table row, picking the one- or two-qubit frame from the row's
 * qubit count. AppendGateKindPlaceholder does the same with parameter names, and
 * AppendGateKindGate wraps AppendGateKind into a returned Gate. The two Require checks reject an
 * empty or repeated qubit list.
 */
#include "circuit/gate_method_frame.hpp"

#include <algorithm>
#include <stdexcept>

#include "foundation/exceptions.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

int32_t AppendGateKind(QuantumCircuit& circuit, Gates opcode, std::initializer_list<uint64_t> qubits,
                       const std::vector<double>& values, InstructionList& target, const std::string& label) {
  const GateKind& row = GateKindOf(opcode);
  // The generic lambda lets the frame build the matrix in the precision it reads; row and values
  // are captured by reference and must outlive the call.
  auto build = [&](auto real) { return BuildGateMatrix<decltype(real)>(row, values); };
  const uint64_t* q = qubits.begin();
  // The qubit list is indexed unchecked, so it must hold as many qubits as the row needs; q[0] is
  // the first qubit of the pair.
  if (row.qubits == 2) return AppendTwoQubitMatrix(circuit, opcode, build, q[0], q[1], values, target, label);
  return AppendOneQubitMatrix(circuit, opcode, build, q[0], values, target, label);
}

int32_t AppendGateKindPlaceholder(QuantumCircuit& circuit, Gates opcode, std::initializer_list<uint64_t> qubits,
                                  const std::vector<std::string>& names, InstructionList& target,
                                  const std::string& label) {
  const GateKind& row = GateKindOf(opcode);
  // The matrix comes from the row alone; the names carry the parameters.
  auto build = [&](auto real) { return BuildGateMatrix<decltype(real)>(row, {}); };
  const uint64_t* q = qubits.begin();
  if (row.qubits == 2) return AppendTwoQubitPlaceholder(circuit, opcode, build, q[0], q[1], names, target, label);
  return AppendOneQubitPlaceholder(circuit, opcode, build, q[0], names, target, label);
}

std::unique_ptr<Gate> AppendGateKindGate(QuantumCircuit& circuit, Gates opcode, std::span<const uint64_t> qubits,
                                         const std::vector<double>& values, const std::string& label) {
  if (GateKindOf(opcode).qubits == 2) {
    return AppendTwoQubitGate<Gate>(circuit, label, AngleTexts(values), false, [&] {
      // The instruction goes to circuit.instruction_list, since AppendTwoQubitGate takes that
      // list's last instruction into the gate.
      return AppendGateKind(circuit, opcode, {qubits[0], qubits[1]}, values, circuit.instruction_list, label);
    });
  }
  return AppendAngleGate<Gate>(circuit, qubits[0], label, AngleTexts(values), false, [&](uint64_t qubit) {
    return AppendGateKind(circuit, opcode, {qubit}, values, circuit.instruction_list, label);
  });
}

void RequireSomeQubit(std::span<const int64_t> qubits) {
  if (qubits.empty()) throw RunTimeError("The qubit list is empty.");
}

void RequireDistinctQubits(std::span<const int64_t> qubits) {
  // Sorting a copy tests for any repeat without reordering the caller's list. Example: {3,1,3,1}
  // sorts to {1,1,3,3}, then the scan throws for 3 at index 2.
  std::vector<int64_t> sorted(qubits.begin(), qubits.end());
  std::sort(sorted.begin(), sorted.end());
  const auto repeat = std::adjacent_find(sorted.begin(), sorted.end());
  if (repeat == sorted.end()) return;
  // The first repeat in the caller's order, as the caller wrote the list.
  for (size_t i = 0; i < qubits.size(); ++i) {
    if (std::find(qubits.begin(), qubits.begin() + static_cast<std::ptrdiff_t>(i), qubits[i]) !=
        qubits.begin() + static_cast<std::ptrdiff_t>(i)) {
      throw std::invalid_argument("The qubit list holds qubit " + std::to_string(qubits[i]) + " more than once.");
    }
  }
}

std::vector<std::string> AngleTexts(const std::vector<double>& angles) {
  std::vector<std::string> texts;
  texts.reserve(angles.size());
  for (double angle : angles) texts.push_back(DoubleToString(angle));
  return texts;
}

}  // namespace zentrix
