// unitary (a caller-given 2x2 matrix) and pauli (a Pauli string as one composite block).
#include "gates/gate_matrices.hpp"
#include "gates/unitary_matrix_check.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/run_settings.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// 0.5-0.25i reads 0.5j-0.25.
std::string ElementText(std::complex<double> element) {
  return DoubleToString(element.real()) + "j" + DoubleToString(element.imag());
}

using OneQubitAppender = int32_t (QuantumCircuit::*)(uint64_t, InstructionList&, const std::string&);

// Maps one accepted Pauli character, upper or lower case, to the member that appends its one-qubit
// gate.
struct PauliLetter {
  char upper;
  char lower;
  OneQubitAppender appender;  // none for the identity
};

constexpr PauliLetter kPauliLetters[] = {
    {'I', 'i', nullptr},
    {'X', 'x', &QuantumCircuit::AppendX},
    {'Y', 'y', &QuantumCircuit::AppendY},
    {'Z', 'z', &QuantumCircuit::AppendZ},
};

// A linear search over the four entries; any other character returns nullptr, which pauli reports
// as an invalid operator.
const PauliLetter* FindPauliLetter(char letter) {
  for (const PauliLetter& entry : kPauliLetters) {
    if (letter == entry.upper || letter == entry.lower) return &entry;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<UnitaryGate> QuantumCircuit::unitary(std::complex<double> element00, std::complex<double> element0,
                                                     std::complex<double> element10, std::complex<double> element11,
                                                     uint64_t qubit, const std::string& label) {
  // The check runs first, before any text is built or any instruction is appended.
  RequireUnitary("unitary", element00, element0, element10, element11);
  const std::vector<std::string> texts = {ElementText(element00), ElementText(element0), ElementText(element10),
                                          ElementText(element11)};
  return AppendAngleGate<UnitaryGate>(*this, qubit, label, texts, false, [&](uint64_t q) {
    // The generic lambda lets the callee choose the scalar type: the type of the argument passed
    // becomes the element type of the 2x2 matrix. The value list is empty, so no element goes into
    // params.
    return AppendOneQubitMatrix(
        *this, GateUnitary,
        [&](auto real) { return GeneralOneQubitMatrix<decltype(real)>(element00, element0, element10, element11); }, q,
        {}, instruction_list, label);
  });
}

// Letter i acts on qubit_list[n-1-i]: the rightmost letter on the first qubit.
std::unique_ptr<PAULIGate> QuantumCircuit::pauli(const std::vector<int64_t>& qubit_list,
                                                 const std::string& pauli_operator, const std::string& label) {
  const size_t n = qubit_list.size();
  RequireSomeQubit(qubit_list);
  if (n != pauli_operator.size()) {
    throw RunTimeError("The length of the qubits list does not match the size of the Pauli operator string.");
  }
  // For example, with qubit_list {3, 5} and "XZ", letter 0 ('X') maps to qubit 5 and letter 1
  // ('Z') maps to qubit 3.
  auto qubit_of_letter = [&](size_t i) { return static_cast<uint64_t>(qubit_list[n - 1 - i]); };
  // Everything is checked before anything changes, identity letters' qubits too,
  // in the order the letters are applied.
  for (size_t i = 0; i < n; ++i) {
    if (FindPauliLetter(pauli_operator[i]) == nullptr) {
      throw RunTimeError("Invalid Pauli operator: " + pauli_operator);
    }
    if (!IsValidQubit(qubit_of_letter(i))) throw RunTimeError("Invalid qubit passed to the gate instruction.");
  }
  RequireDistinctQubits(qubit_list);

  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  // Only the block falls back to "Pauli"; the gate object's name and the nested instructions
  // receive label as given, even when it is empty.
  block->label = label.empty() ? "Pauli" : label;
  for (size_t i = 0; i < n; ++i) {
    const PauliLetter& letter = *FindPauliLetter(pauli_operator[i]);
    const uint64_t qubit = qubit_of_letter(i);
    // block->qubits follows letter order, so it is qubit_list reversed: {5, 3} in the example
    // above. The matching pauli_letters are {"X", "Z"}, always stored in upper case whatever case
    // was given.
    block->qubits.push_back(static_cast<int64_t>(qubit));
    block->pauli_letters.emplace_back(1, letter.upper);
    // The letter's gate goes into the block's nested body rather than the circuit's list; an
    // identity letter adds nothing there.
    if (letter.appender != nullptr) (this->*letter.appender)(qubit, block->nested, label);
  }
  // A named qubit counts as used even under an identity letter.
  for (int64_t qubit : block->qubits) qubit_used[static_cast<size_t>(qubit)] = 1;
  instruction_list.push_back(block);

  auto gate = std::make_unique<PAULIGate>(label);
  gate->name = label;
  gate->AddInstruction(block);
  // num_qubits is the circuit's total qubit count, not the length of the string.
  gate->num_qubits = static_cast<int32_t>(total_qubits);
  gate->num_clbits = 0;
  gate->SetCircuit(*this);
  return gate;
}

}  // namespace zentrix
