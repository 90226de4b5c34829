#include "export/instruction_qasm_text.hpp"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <utility>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/parameter_binding.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/controlled_step_text.hpp"
#include "export/custom_gate_registry.hpp"
#include "circuit/instruction_names.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// Only the first four angles fit a gate call's parameter list.
constexpr size_t kMostParametersWritten = 4;

template <class Item, class Text>
std::string Joined(const std::vector<Item>& items, size_t count, Text text) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) joined += ", ";
    joined += text(items[i]);
  }
  return joined;
}

std::string RegisterName(const RegisterNameMap& register_name, const std::string& name) {
  return register_name ? register_name(name) : name;
}

std::string ConditionPrefix(const Instruction& instruction, const QuantumCircuit& circuit,
                            const RegisterNameMap& register_name) {
  const ClassicalCondition& condition = instruction.condition;
  if (!condition.is_set) return "";
  const std::string target = condition.kind == ConditionOnRegister
                                 ? RegisterName(register_name, condition.classical_register.name)
                                 : ClbitRegisterOperand(circuit, condition.clbit, register_name);
  return "if (" + target + " == " + ConditionValueText(condition) + ") ";
}

std::string MatrixElementText(std::complex<double> element) {
  // "%f" of a huge element runs to hundreds of digits: size the text first.
  const int length = std::snprintf(nullptr, 0, "%f+j%f", element.real(), element.imag());
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%f+j%f", element.real(), element.imag());
  text.pop_back();
  return text;
}

// "re+imim" with 17 significant digits in each part: the double itself, read back.
std::string ComplexValueText(std::complex<double> element) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g%+.17gim", element.real(), element.imag());
  return text;
}

std::string MatrixText(const ComplexMatrixDouble& matrix, UnitaryMatrixText form) {
  if (matrix.rows() < 2 || matrix.cols() < 2) return "";
  if (form == UnitaryMatrixText::FullPrecision) {
    return "(" + ComplexValueText(matrix(0, 0)) + ", " + ComplexValueText(matrix(0, 1)) + ", " +
           ComplexValueText(matrix(1, 0)) + ", " + ComplexValueText(matrix(1, 1)) + ")";
  }
  return "([[" + MatrixElementText(matrix(0, 0)) + ", " + MatrixElementText(matrix(0, 1)) + "], [" +
         MatrixElementText(matrix(1, 0)) + ", " + MatrixElementText(matrix(1, 1)) + "]])";
}

std::string Parenthesised(const std::string& text) {
  std::string result(1, '(');
  result += text;
  result += ')';
  return result;
}

// What a block's definition declares, in its order: its values, then its names as written.
std::string BlockArguments(const Instruction& block, const InstructionLineNaming& naming) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < BlockValueCount(block); ++i) texts.push_back(FormatAngleAsPi(block.params[i]));
  for (const std::string& name : BlockParameterNames(block)) {
    texts.push_back(naming.parameter_name ? naming.parameter_name(name) : name);
  }
  if (texts.empty()) return "";
  return Parenthesised(Joined(texts, texts.size(), [](const std::string& text) { return text; }));
}

std::string ParameterList(const Instruction& instruction, const InstructionLineNaming& naming) {
  if (instruction.IsComposite()) return BlockArguments(instruction, naming);
  if (!instruction.params.empty()) {
    const size_t count = std::min(instruction.params.size(), kMostParametersWritten);
    return Parenthesised(Joined(instruction.params, count, FormatAngleAsPi));
  }
  if (IsUnboundControlledStep(instruction)) {
    const std::vector<std::string> angles = ControlledStepTexts(instruction, naming.parameter_name);
    const auto asWritten = [](const std::string& text) { return text; };
    if (!angles.empty()) return Parenthesised(Joined(angles, angles.size(), asWritten));
  }
  if (!instruction.param_names.empty()) {
    const size_t count = std::min(instruction.param_names.size(), kMostParametersWritten);
    return Parenthesised(Joined(instruction.param_names, count, [&](const std::string& name) {
      return naming.parameter_name ? naming.parameter_name(name) : name;
    }));
  }
  if (instruction.opcode == GateUnitary) return MatrixText(instruction.matrix, naming.unitary_matrix);
  return "";
}

std::string Operands(const Instruction& instruction, const InstructionLineNaming& naming) {
  const std::string qubits = Joined(instruction.qubits, instruction.qubits.size(), naming.qubit);
  const bool drop_clbits =
      naming.drop_unused_block_clbits && instruction.IsComposite() && !BlockUsesClbits(instruction);
  const std::string clbits = drop_clbits ? "" : Joined(instruction.clbits, instruction.clbits.size(), naming.clbit);
  if (instruction.opcode == GateMeasure) return qubits + " -> " + clbits;
  if (qubits.empty() || clbits.empty()) return qubits + clbits;
  return qubits + ", " + clbits;
}

std::string WriteLines(const InstructionList& list, const QuantumCircuit& circuit,
                       const InstructionLineNaming& naming) {
  std::string text;
  for (const InstructionPtr& instruction : list) text += InstructionLine(*instruction, circuit, naming) + ";\n";
  return text;
}

}  // namespace

size_t BlockValueCount(const Instruction& block) { return std::min(block.params.size(), kMostParametersWritten); }

std::vector<std::string> BlockParameterNames(const Instruction& block) {
  const ParameterValues numbers({});
  std::vector<std::string> names;
  for (const std::string& name : block.param_names) {
    if (!numbers.Find(name) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  for (std::string& name : UnboundParameterNames(block.nested)) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

bool BlockUsesClbits(const Instruction& block) {
  // A nested block carries the classical bits of the circuit it was made from, used or not.
  return std::any_of(block.nested.begin(), block.nested.end(), [](const InstructionPtr& nested) {
    if (nested->condition.is_set) return true;
    return nested->IsComposite() ? BlockUsesClbits(*nested) : !nested->clbits.empty();
  });
}

std::string InstructionLine(const Instruction& instruction, const QuantumCircuit& circuit,
                            const InstructionLineNaming& naming) {
  return ConditionPrefix(instruction, circuit, naming.condition_register) + naming.call_name(instruction) +
         ParameterList(instruction, naming) + " " + Operands(instruction, naming);
}

std::string QubitRegisterOperand(const QuantumCircuit& circuit, int64_t qubit, const RegisterNameMap& register_name) {
  const BitLocation location = circuit.GetQubitName(qubit);
  return RegisterName(register_name, location.register_name) + "[" + std::to_string(location.index) + "]";
}

std::string ClbitRegisterOperand(const QuantumCircuit& circuit, int64_t clbit, const RegisterNameMap& register_name) {
  const BitLocation location = circuit.GetClbitName(clbit);
  return RegisterName(register_name, location.register_name) + "[" + std::to_string(location.index) + "]";
}

std::string FormalQubitOperand(int64_t qubit) { return "q_" + IndexToLetters(qubit); }
std::string FormalClbitOperand(int64_t clbit) { return "c_" + IndexToLetters(clbit); }

std::string QasmCallName(const CustomGateRegistry& registry, const Instruction& instruction) {
  // The standard libraries know the identity gate as id only.
  if (instruction.opcode == GateI) return "id";
  std::string name = GetInstructionQasmName(instruction);
  if (!instruction.IsComposite()) {
    std::string numbered = registry.InstructionCallName(instruction);
    return numbered.empty() ? name : numbered;
  }
  std::string lower_name = LowerCased(name);
  if (registry.IsBuiltinGateName(lower_name)) return lower_name;
  if (registry.DefinitionOf(instruction) == nullptr) return name;
  return registry.CallName(instruction);
}

std::string WriteQasmInstruction(const CustomGateRegistry& registry, const InstructionList& list,
                                 const QuantumCircuit& circuit, const RegisterNameMap& register_name,
                                 UnitaryMatrixText unitary_matrix, const ParameterNameMap& parameter_name) {
  const InstructionLineNaming naming{
      [&](const Instruction& instruction) { return QasmCallName(registry, instruction); },
      [&](int64_t qubit) { return QubitRegisterOperand(circuit, qubit, register_name); },
      [&](int64_t clbit) { return ClbitRegisterOperand(circuit, clbit, register_name); },
      register_name,
      true,
      unitary_matrix,
      parameter_name};
  return WriteLines(list, circuit, naming);
}

std::string WriteCustomGateBody(const CustomGateRegistry& registry, const InstructionList& nested,
                                const QuantumCircuit& circuit, const RegisterNameMap& register_name,
                                UnitaryMatrixText unitary_matrix, const ParameterNameMap& parameter_name) {
  const InstructionLineNaming naming{
      [&](const Instruction& instruction) { return QasmCallName(registry, instruction); },
      FormalQubitOperand,
      FormalClbitOperand,
      register_name,
      true,
      unitary_matrix,
      parameter_name};
  return WriteLines(nested, circuit, naming);
}

}  // namespace zentrix
