// gms and ms: rxx(theta) on every pair of a list of qubits, in one block.
#include <set>

#include "circuit/gate_method_frame.hpp"
#include "gates/two_qubit_gate_matrices.hpp"
#include "foundation/exceptions.hpp"
#include "transforms/multi_qubit_gate_frame.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

// Rejects a list with a repeated qubit by comparing the set's size with the list's: {2, 0, 2}
// gives a set of 2 against 3 entries and "The qubit list is not unique."
void CheckGmsQubits(const QuantumCircuit& circuit, const std::vector<int64_t>& qubits) {
  RequireSomeQubit(qubits);
  const std::set<int64_t> distinct(qubits.begin(), qubits.end());
  if (distinct.size() < qubits.size()) throw RunTimeError("The qubit list is not unique.");
  // The set is ordered, so checking only its smallest and largest entries covers every qubit; the
  // emptiness test keeps begin() and rbegin() from being read on an empty set.
  if (!distinct.empty() && (*distinct.begin() < 0 || *distinct.rbegin() >= circuit.total_qubits)) {
    throw RunTimeError("Invalid Qubit Vector Parameter passed to the gate instruction.");
  }
}

// Pairs (q[i], q[j]), i < j, in the order i, then j; append(first, second) adds one rxx.
template <class AppendPair>
std::unique_ptr<GMSGate> AppendGms(QuantumCircuit& circuit, const std::vector<int64_t>& qubits,
                                   const std::string& label, const std::vector<double>& values,
                                   std::vector<std::string> texts, bool parameterized, AppendPair&& append) {
  // All checks run before the block is created, so a refused list leaves the circuit's instruction
  // list untouched.
  CheckGmsQubits(circuit, qubits);
  ThrowOnStatus(AppendCompositeBlock(circuit, circuit.instruction_list, label, "Gms", qubits, 0,
                                     [&](Instruction& block) {
                                       block.params = values;
                                       // Only the parameterised overload keeps names on the block;
                                       // the numeric one leaves param_names empty and carries
                                       // theta in params.
                                       if (parameterized) block.param_names = texts;
                                       // Pairs follow the caller's order, not sorted order: {3, 1,
                                       // 4} gives (3, 1), (3, 4), (1, 4), that is n(n-1)/2 rxx
                                       // gates; a single qubit gives none.
                                       for (size_t i = 0; i + 1 < qubits.size(); ++i) {
                                         for (size_t j = i + 1; j < qubits.size(); ++j) {
                                           // A failing status from any one pair throws out of the
                                           // builder, so no later pair is appended.
                                           ThrowOnStatus(append(static_cast<uint64_t>(qubits[i]),
                                                                static_cast<uint64_t>(qubits[j]), block.nested),
                                                         kMultiControlError);
                                         }
                                       }
                                       // Zero is the builder's success status, which the outer
                                       // ThrowOnStatus passes.
                                       return 0;
                                     }),
                kMultiControlError);
  // The returned gate wraps the block just appended, its width being the number of listed qubits.
  return GateNamingLastInstruction<GMSGate>(circuit, label, static_cast<int32_t>(qubits.size()), std::move(texts),
                                            parameterized);
}

}  // namespace

std::unique_ptr<GMSGate> gms(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& qubit_list,
                             const std::string& label) {
  // One matrix for every pair, in the precision in use when the call starts.
  const bool double_precision = DoublePrecisionEnabled.load();
  // Only the matrix for the precision in use is built; the other stays empty and is never read.
  const ComplexMatrixDouble matrix_double = double_precision ? RXXGateMatrix<double>(theta) : ComplexMatrixDouble();
  const ComplexMatrixFloat matrix_float = double_precision ? ComplexMatrixFloat() : RXXGateMatrix<float>(theta);
  return AppendGms(
      circuit, qubit_list, label, {theta}, AngleTexts({theta}), false,
      [&](uint64_t first, uint64_t second, InstructionList& body) {
        // The flag captured at the start decides every pair, so all rxx gates in one block share
        // one precision.
        if (double_precision) {
          return circuit.AppendTwoQubitInstructionDouble(GateRxx, matrix_double, first, second, {theta}, body, label);
        }
        return circuit.AppendTwoQubitInstructionFloat(GateRxx, matrix_float, first, second, {theta}, body, label);
      });
}

std::unique_ptr<GMSGate> gms(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& qubit_list,
                             const std::string& label) {
  // Each rxx gets a zero placeholder matrix and carries theta's name in place of a numeric angle.
  const auto placeholder = [](auto real) { return TwoQubitZeroPlaceholderMatrix<decltype(real)>(); };
  return AppendGms(circuit, qubit_list, label, {}, ParameterNames(theta), true,
                   [&](uint64_t first, uint64_t second, InstructionList& body) {
                     return AppendTwoQubitPlaceholder(circuit, GateRxxParam, placeholder, first, second, {theta.name},
                                                      body, label);
                   });
}

// ms forwards unchanged to gms, so both build the same block named "Gms".
std::unique_ptr<GMSGate> ms(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& qubit_list,
                            const std::string& label) {
  return gms(circuit, theta, qubit_list, label);
}

std::unique_ptr<GMSGate> ms(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& qubit_list,
                            const std::string& label) {
  return gms(circuit, theta, qubit_list, label);
}

}  // namespace zentrix
