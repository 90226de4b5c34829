/*
 * Writes instructions as OpenQASM 2 or 3 statements and as progress-line text. InstructionLine
 * joins a condition prefix, a call name, a parameter list and the operands. Every choice that
 * differs between texts comes in through InstructionLineNaming: operand and call names, dialect,
 * matrix form, condition style and block facts. WriteLines turns each instruction of a list into
 * one line, or recurses through WriteInPlace for a block whose facts say it is written in place.
 * WriteQasmInstruction and WriteCustomGateBody build the same naming except for operands: register
 * names for the circuit, formal names for gate bodies.
 */
#include "export/instruction_qasm_text.hpp"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <utility>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/parameter_binding.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/resolved_value_text.hpp"
#include "export/custom_gate_registry.hpp"
#include "circuit/instruction_names.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// Only the first four angles fit a gate call's parameter list.
constexpr size_t kMostParametersWritten = 4;

// Joins the first count items with ", ". count must not exceed items.size(); each caller passes a
// size or a std::min with one.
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

// "0...01" of the register's width, its bit 0 last, as an OpenQASM 3 bit string literal.
std::string BitStringOfWidth(const ClassicalCondition& condition) {
  const auto width = static_cast<size_t>(condition.classical_register.size);
  std::string text(1, '"');
  // Example: a 3-bit register whose ConditionValueBit is true for bits 2 and 0 gives "101", with
  // bit 2 written first.
  for (size_t n = width; n-- > 0;) text += ConditionValueBit(condition, n) ? '1' : '0';
  return text + '"';
}

std::string ConditionValue(const ClassicalCondition& condition, QasmDialect dialect) {
  // Example: a 70-bit register in OpenQASM 3 whose value fits gets a 70-character bit string. The
  // same test in OpenQASM 2, or on 64 bits or fewer, gets ConditionValueText.
  const bool wide = condition.kind == ConditionOnRegister && condition.classical_register.size > 64;
  // A value wider than its register never matches: its decimal says so where a bit string could not.
  if (wide && dialect == QasmDialect::OpenQasm3 &&
      ConditionValueBitLength(condition) <= static_cast<size_t>(condition.classical_register.size)) {
    return BitStringOfWidth(condition);
  }
  return ConditionValueText(condition);
}

const ClassicalRegisterPtr* RegisterOfBits(const QuantumCircuit& circuit, const ConditionRegister& bits) {
  for (const ClassicalRegisterPtr& reg : circuit.classical_registers) {
    // Only an exact match of start and size counts, so bits 3–4 do not match a register covering
    // 3–6. The first such register in circuit order wins; null means there is none.
    if (reg->start == bits.start && reg->size == bits.size) return &reg;
  }
  return nullptr;
}

// "c[3] == 1 && c[4] == 0": OpenQASM 3's test of bits that are no whole register.
std::string BitByBitTest(const ClassicalCondition& condition, const QuantumCircuit& circuit,
                         const InstructionLineNaming& naming) {
  const ConditionRegister& bits = condition.classical_register;
  // A single bit is still written in OpenQASM 2. Wider bit sets that are no register are refused
  // there.
  if (naming.dialect != QasmDialect::OpenQasm3 && bits.size > 1) {
    throw RunTimeError("OpenQASM 2 cannot write a condition on bits that are no register: " + bits.name);
  }
  std::string test;
  for (int32_t k = 0; k < bits.size; ++k) {
    // Bit k of the value is compared with clbit start + k. The clbit is named through the
    // circuit's registers and condition_register.
    test += (k > 0 ? " && " : "") + ClbitRegisterOperand(circuit, bits.start + k, naming.condition_register) +
            (ConditionValueBit(condition, static_cast<size_t>(k)) ? " == 1" : " == 0");
  }
  // A value wider than the bits never matches.
  if (ConditionValueBitLength(condition) > static_cast<size_t>(bits.size)) test += " && false";
  return test;
}

std::string ConditionTest(const ClassicalCondition& condition, const QuantumCircuit& circuit,
                          const InstructionLineNaming& naming) {
  const std::string value = ConditionValue(condition, naming.dialect);
  // The choices run in this order. A clbit condition names its bit. Without conditions_by_bits,
  // the register name stored in the condition is written unrenamed. Otherwise a register of
  // exactly those bits is named through the map, and failing that the bits are tested one by one.
  if (condition.kind == ConditionOnClbit) {
    return ClbitRegisterOperand(circuit, condition.clbit, naming.condition_register) + " == " + value;
  }
  if (!naming.conditions_by_bits) return condition.classical_register.name + " == " + value;
  if (const ClassicalRegisterPtr* reg = RegisterOfBits(circuit, condition.classical_register)) {
    return RegisterName(naming.condition_register, (*reg)->name) + " == " + value;
  }
  return BitByBitTest(condition, circuit, naming);
}

std::string ConditionPrefix(const ClassicalCondition& condition, const QuantumCircuit& circuit,
                            const InstructionLineNaming& naming) {
  if (!condition.is_set) return "";
  // The trailing blank separates the test from the call name that InstructionLine puts after it.
  return "if (" + ConditionTest(condition, circuit, naming) + ") ";
}

std::string MatrixElementText(std::complex<double> element) {
  // "%f" of a huge element runs to hundreds of digits: size the text first.
  const int length = std::snprintf(nullptr, 0, "%f+j%f", element.real(), element.imag());
  // The first call only measures the text. The buffer gets one extra cell for snprintf's NUL,
  // which is dropped below. A negative imaginary part prints as "+j-0.500000", because the format
  // puts "+j" before the sign.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%f+j%f", element.real(), element.imag());
  text.pop_back();
  return text;
}

// "re+imim" with 17 significant digits in each part ("%.17g%+.17gim"): the double
// itself, read back.
std::string ComplexValueText(std::complex<double> element) {
  const std::string imaginary = DoubleToString(element.imag());
  // An imaginary text that starts with '-' follows the real text directly; any other gets a '+' in
  // front.
  return DoubleToString(element.real()) + (imaginary.starts_with('-') ? "" : "+") + imaginary + "im";
}

std::string MatrixText(const ComplexMatrixDouble& matrix, UnitaryMatrixText form) {
  // Matrices smaller than 2x2, and the Defined form, get no list. Otherwise only the top-left 2x2
  // elements are written, row by row.
  if (matrix.rows() < 2 || matrix.cols() < 2 || form == UnitaryMatrixText::Defined) return "";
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

std::vector<std::string> BlockParameterNames(const Instruction& block, const InstructionLineNaming& naming) {
  // Facts come from the naming where it supplies them; otherwise the block's body is walked.
  return naming.block_facts ? naming.block_facts(block).parameter_names : FindBlockFacts(block).parameter_names;
}

// What a block's definition declares, in its order: its values, then its names as written.
std::string BlockArguments(const Instruction& block, const InstructionLineNaming& naming) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < BlockValueCount(block); ++i) texts.push_back(FormatAngleAsPi(block.params[i]));
  for (const std::string& name : BlockParameterNames(block, naming)) {
    texts.push_back(naming.parameter_name ? naming.parameter_name(name) : name);
  }
  // A block with neither values nor names gets no parentheses at all.
  if (texts.empty()) return "";
  return Parenthesised(Joined(texts, texts.size(), [](const std::string& text) { return text; }));
}

std::string ParameterList(const Instruction& instruction, const InstructionLineNaming& naming) {
  // A composite always returns here, even with an empty list, so its params never reach the later
  // rules. Resolved texts that come out empty fall through to the names.
  if (instruction.IsComposite()) return BlockArguments(instruction, naming);
  if (!instruction.params.empty()) {
    const size_t count = std::min(instruction.params.size(), kMostParametersWritten);
    return Parenthesised(Joined(instruction.params, count, FormatAngleAsPi));
  }
  if (IsUnboundLinearResolution(instruction)) {
    const std::vector<std::string> angles = ResolvedValueTexts(instruction, naming.parameter_name);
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
  // Example: under blocks_take_qubits_only, a composite with qubits 0 and 1 and one clbit gives
  // "q[0], q[1]". A measure gets " -> " even with no clbits. The comma appears only when both
  // sides are non-empty.
  const std::string qubits = Joined(instruction.qubits, instruction.qubits.size(), naming.qubit);
  const bool drop_clbits = naming.blocks_take_qubits_only && instruction.IsComposite();
  const std::string clbits = drop_clbits ? "" : Joined(instruction.clbits, instruction.clbits.size(), naming.clbit);
  if (instruction.opcode == GateMeasure) return qubits + " -> " + clbits;
  if (qubits.empty() || clbits.empty()) return qubits + clbits;
  return qubits + ", " + clbits;
}

bool IsWrittenInPlace(const Instruction& instruction, const InstructionLineNaming& naming) {
  return instruction.IsComposite() && naming.block_facts && naming.block_facts(instruction).written_in_place;
}

bool WritesTestedBit(const InstructionList& list, const ClassicalCondition& condition) {
  const auto tested = [&](int64_t clbit) {
    // A clbit condition tests one bit. A register condition tests start through start + size − 1,
    // for example bits 4 and 5 for start 4 and size 2.
    if (condition.kind == ConditionOnClbit) return clbit == condition.clbit;
    const int64_t start = condition.classical_register.start;
    return clbit >= start && clbit < start + condition.classical_register.size;
  };
  return std::any_of(list.begin(), list.end(), [&](const InstructionPtr& instruction) {
    // Blocks are searched through their nested lists at any depth. Among the other instructions,
    // only measures count as writing a bit.
    if (instruction->IsComposite()) return WritesTestedBit(instruction->nested, condition);
    const std::vector<int64_t>& clbits = instruction->clbits;
    return instruction->opcode == GateMeasure && std::any_of(clbits.begin(), clbits.end(), tested);
  });
}

bool HoldsCondition(const InstructionList& list) {
  return std::any_of(list.begin(), list.end(), [](const InstructionPtr& instruction) {
    // This is true for a condition on any instruction at any depth of nested blocks.
    return instruction->condition.is_set || (instruction->IsComposite() && HoldsCondition(instruction->nested));
  });
}

std::string WriteLines(const InstructionList& list, const QuantumCircuit& circuit,
                       const InstructionLineNaming& naming);

// A block whose body is no gate body, as its instructions. OpenQASM 3 tests the
// block's condition once around them; OpenQASM 2 can only repeat it on each,
// which is the same test when nothing inside tests or writes a tested bit.
std::string WriteInPlace(const Instruction& block, const QuantumCircuit& circuit,
                         const InstructionLineNaming& naming) {
  std::string lines = WriteLines(block.nested, circuit, naming);
  // The block's phase follows its body on its first qubit, so it falls under the same condition. A
  // block on no qubits writes no phase.
  if (!block.qubits.empty()) {
    lines += GlobalPhaseLines(block.global_phase, naming.qubit(block.qubits[0]), naming.dialect);
  }
  // A block that writes no lines gets no if statement either.
  if (!block.condition.is_set || lines.empty()) return lines;
  const std::string prefix = ConditionPrefix(block.condition, circuit, naming);
  if (naming.dialect == QasmDialect::OpenQasm3) return prefix + "{\n" + lines + "}\n";
  if (HoldsCondition(block.nested) || WritesTestedBit(block.nested, block.condition)) {
    throw RunTimeError("OpenQASM 2 cannot write the condition of block " + GetInstructionQasmName(block) +
                       ": its body tests or measures classical bits");
  }
  std::string text;
  for (size_t start = 0; start < lines.size();) {
    // Every piece written here ends in '\n', so end is one past each newline. Example: prefix "if
    // (c == 1) " over "x q[0];\nh q[1];\n" gives each of the two lines its own prefix.
    const size_t end = lines.find('\n', start) + 1;
    text += prefix + lines.substr(start, end - start);
    start = end;
  }
  return text;
}

std::string WriteLines(const InstructionList& list, const QuantumCircuit& circuit,
                       const InstructionLineNaming& naming) {
  std::string text;
  for (const InstructionPtr& instruction : list) {
    text += IsWrittenInPlace(*instruction, naming) ? WriteInPlace(*instruction, circuit, naming)
                                                   : InstructionLine(*instruction, circuit, naming) + ";\n";
  }
  return text;
}

}  // namespace

std::string GlobalPhaseLines(double phase, const std::string& qubit, QasmDialect dialect) {
  // Only a phase of exactly 0.0 writes nothing; any other value, however small, writes statements.
  if (phase == 0.0) return "";
  const std::string angle = FormatAngleAsPi(phase);
  if (dialect == QasmDialect::OpenQasm3) return "gphase(" + angle + ");\n";
  const std::string u1 = "u1(" + angle + ") " + qubit + ";\n";
  const std::string x = "x " + qubit + ";\n";
  return u1 + x + u1 + x;
}

size_t BlockValueCount(const Instruction& block) { return std::min(block.params.size(), kMostParametersWritten); }

std::string InstructionLine(const Instruction& instruction, const QuantumCircuit& circuit,
                            const InstructionLineNaming& naming) {
  // The blank is always written, even before an empty operand text. An empty parameter list puts
  // the name directly before it, as in "x q[0]".
  return ConditionPrefix(instruction.condition, circuit, naming) + naming.call_name(instruction) +
         ParameterList(instruction, naming) + " " + Operands(instruction, naming);
}

std::string QubitRegisterOperand(const QuantumCircuit& circuit, int64_t qubit, const RegisterNameMap& register_name) {
  // GetQubitName supplies the register and the index within it; only the register name passes
  // through the map.
  const BitLocation location = circuit.GetQubitName(qubit);
  return RegisterName(register_name, location.register_name) + "[" + std::to_string(location.index) + "]";
}

std::string ClbitRegisterOperand(const QuantumCircuit& circuit, int64_t clbit, const RegisterNameMap& register_name) {
  const BitLocation location = circuit.GetClbitName(clbit);
  return RegisterName(register_name, location.register_name) + "[" + std::to_string(location.index) + "]";
}

std::string FormalQubitOperand(int64_t qubit) { return "q_" + IndexToLetters(qubit); }
std::string FormalClbitOperand(int64_t clbit) { return "c_" + IndexToLetters(clbit); }
std::string FormalParameter(size_t k) { return "p" + std::to_string(k); }

bool IsFormalName(const std::string& name) {
  const auto all_of_from = [&](size_t first, auto test) {
    // all_of_from demands at least one character after the prefix. So "p" and "q_" are not formal
    // names, "p12" and "c_a" are, and "q_k" is not.
    return name.size() > first && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(first), name.end(), test);
  };
  const auto letter_a_to_j = [](char c) { return c >= 'a' && c <= 'j'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (name.starts_with("q_") || name.starts_with("c_")) return all_of_from(2, letter_a_to_j);
  return name.starts_with('p') && all_of_from(1, digit);
}

UnitaryMatrixText UnitaryMatrixOf(QasmDialect dialect) {
  return dialect == QasmDialect::OpenQasm3 ? UnitaryMatrixText::FullPrecision : UnitaryMatrixText::Defined;
}

std::string QasmCallName(const CustomGateRegistry& registry, const Instruction& instruction) {
  // The standard libraries know the identity gate as id only.
  if (instruction.opcode == GateI) return "id";
  // After the id case, a plain instruction takes the registry's numbered name when there is one. A
  // block is lower-cased when it calls a library gate, keeps its own name when the registry holds
  // no definition, and otherwise takes the definition's call name.
  std::string name = GetInstructionQasmName(instruction);
  if (!instruction.IsComposite()) {
    std::string numbered = registry.InstructionCallName(instruction);
    return numbered.empty() ? name : numbered;
  }
  if (registry.CallsLibraryGate(instruction)) return LowerCased(name);
  if (registry.DefinitionOf(instruction) == nullptr) return name;
  return registry.CallName(instruction);
}

std::string WriteQasmInstruction(const CustomGateRegistry& registry, const InstructionList& list,
                                 const QuantumCircuit& circuit, const RegisterNameMap& register_name,
                                 QasmDialect dialect, const ParameterNameMap& parameter_name) {
  // Fields are in declaration order: call name, operands, condition_register,
  // blocks_take_qubits_only, dialect, matrix form, conditions_by_bits, parameter_name,
  // block_facts. The lambdas capture the arguments by reference and are used only within this
  // call.
  const InstructionLineNaming naming{
      [&](const Instruction& instruction) { return QasmCallName(registry, instruction); },
      [&](int64_t qubit) { return QubitRegisterOperand(circuit, qubit, register_name); },
      [&](int64_t clbit) { return ClbitRegisterOperand(circuit, clbit, register_name); },
      register_name,
      true,
      dialect,
      UnitaryMatrixOf(dialect),
      true,
      parameter_name,
      [&](const Instruction& block) -> const BlockFacts& { return registry.Facts(block); }};
  return WriteLines(list, circuit, naming);
}

std::string WriteCustomGateBody(const CustomGateRegistry& registry, const InstructionList& nested,
                                const QuantumCircuit& circuit, const RegisterNameMap& register_name,
                                QasmDialect dialect, const ParameterNameMap& parameter_name) {
  // This is the same naming as WriteQasmInstruction except for operands, which come from
  // FormalQubitOperand and FormalClbitOperand. register_name still renames the registers in
  // conditions.
  const InstructionLineNaming naming{
      [&](const Instruction& instruction) { return QasmCallName(registry, instruction); },
      FormalQubitOperand,
      FormalClbitOperand,
      register_name,
      true,
      dialect,
      UnitaryMatrixOf(dialect),
      true,
      parameter_name,
      [&](const Instruction& block) -> const BlockFacts& { return registry.Facts(block); }};
  return WriteLines(nested, circuit, naming);
}

}  // namespace zentrix
