#include "export/circuit_qasm_writer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "circuit/delay_units.hpp"
#include "circuit/instruction.hpp"
#include "circuit/parameter_binding.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/custom_gate_definitions.hpp"
#include "export/custom_gate_registry.hpp"
#include "circuit/instruction_names.hpp"
#include "export/instruction_qasm_text.hpp"
#include "export/openqasm3_gate_definitions.hpp"
#include "export/qasm2_gate_definitions.hpp"
#include "export/qasm_names.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsLetterOrDigit(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

// An ASCII identifier: the names every reader takes.
bool IsIdentifier(const std::string& name) {
  return !name.empty() && IsLetter(name[0]) && std::all_of(name.begin(), name.end(), IsLetterOrDigit);
}

void RequireIdentifier(const std::string& name) {
  if (!IsIdentifier(name)) throw RunTimeError("Invalid name for OpenQASM output: " + name);
}

template <class RegisterPtr>
void RequireRegisterNames(const std::vector<RegisterPtr>& registers) {
  for (const RegisterPtr& reg : registers) RequireIdentifier(reg->name);
}

// Every name the text will use as an identifier: block names and the registers
// that conditions compare, at any depth.
void RequireInstructionNames(const InstructionList& list) {
  for (const InstructionPtr& instruction : list) {
    if (instruction->condition.is_set && instruction->condition.kind == ConditionOnRegister) {
      RequireIdentifier(instruction->condition.classical_register.name);
    }
    if (instruction->IsComposite()) {
      RequireIdentifier(GetInstructionQasmName(*instruction));
      RequireInstructionNames(instruction->nested);
    }
  }
}

bool IsFiniteMatrix(const ComplexMatrixDouble& matrix) {
  for (Eigen::Index k = 0; k < matrix.size(); ++k) {
    if (!std::isfinite(matrix.data()[k].real()) || !std::isfinite(matrix.data()[k].imag())) return false;
  }
  return true;
}

// Values a reader takes back: "nan" or "inf" in a parameter list is text no
// reader accepts. In OpenQASM 3 the entries a unitary writes as numbers count
// too, and so does a delay in a gate body, which the reader takes only when a
// run can wait it (a top-level delay is passed over on reading, and OpenQASM 2
// reads any finite one).
bool HasReadableValues(const Instruction& instruction, bool qasm3, bool inBlock) {
  const std::vector<double>& params = instruction.params;
  if (!std::all_of(params.begin(), params.end(), [](double value) { return std::isfinite(value); })) return false;
  if (!qasm3) return true;
  if (inBlock && instruction.opcode == GateDelay && !std::all_of(params.begin(), params.end(), IsWaitableDelay)) {
    return false;
  }
  return !(instruction.opcode == GateUnitary && !IsFiniteMatrix(instruction.matrix));
}

void RequireReadableValues(const InstructionList& list, bool qasm3, bool inBlock) {
  for (const InstructionPtr& instruction : list) {
    if (!HasReadableValues(*instruction, qasm3, inBlock)) {
      throw RunTimeError("Invalid value for OpenQASM output: " + GetInstructionQasmName(*instruction));
    }
    if (instruction->IsComposite()) RequireReadableValues(instruction->nested, qasm3, true);
  }
}

// A circuit name may hold anything; inside a block comment only "*/" would end it early.
std::string CommentSafe(std::string text) {
  for (size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/", at + 3)) text.insert(at + 1, 1, ' ');
  return text;
}

std::string NameOf(const RegisterNameMap& register_name, const std::string& name) {
  return register_name ? register_name(name) : name;
}

template <class RegisterPtr>
std::string QuantumDeclarations(const std::vector<RegisterPtr>& registers, QasmDialect dialect,
                                const RegisterNameMap& register_name) {
  std::string text;
  for (const RegisterPtr& reg : registers) {
    const std::string size = std::to_string(reg->size);
    const std::string name = NameOf(register_name, reg->name);
    text += dialect == QasmDialect::OpenQasm2 ? "qreg " + name + "[" + size + "];\n"
                                              : "qubit[" + size + "] " + name + ";\n";
  }
  return text;
}

std::string ClassicalDeclarations(const std::vector<ClassicalRegisterPtr>& registers, QasmDialect dialect,
                                  const RegisterNameMap& register_name) {
  std::string text;
  for (const ClassicalRegisterPtr& reg : registers) {
    const std::string size = std::to_string(reg->size);
    const std::string name = NameOf(register_name, reg->name);
    if (dialect == QasmDialect::OpenQasm2) {
      text += "creg " + name + "[" + size + "];\n";
    } else {
      text += std::string(reg->is_output ? "output bit" : "bit") + "[" + size + "] " + name + ";\n";
    }
  }
  return text;
}

// An element of a parameter vector, "name[index]": its name and index.
std::optional<std::pair<std::string, uint64_t>> VectorElement(const std::string& text) {
  const size_t open = text.find('[');
  if (open == std::string::npos || text.size() < open + 3 || text.back() != ']') return std::nullopt;
  const std::string base = text.substr(0, open);
  const std::string digits = text.substr(open + 1, text.size() - open - 2);
  if (base.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::make_pair(base, std::stoull(digits));
}

// The first name tried for one a reader would not take as it stands: an ASCII
// identifier with "_" appended (t becomes t_), any other name as "p_" and its
// ASCII letters, digits and "_" (θ becomes p_, a-b becomes p_ab).
std::string FirstRenaming(const std::string& name) {
  if (IsIdentifier(name)) return name + "_";
  std::string written = "p_";
  std::copy_if(name.begin(), name.end(), std::back_inserter(written), IsLetterOrDigit);
  return written;
}

// The names unbound parameters are written under in OpenQASM 3. One that is no
// ASCII identifier, or that the reader would take for a word of its own or for
// a register or gate of the text, is renamed (FirstRenaming), with "_"
// appended until it names nothing else; a reader binds the input under that
// name. A parameter vector named like a plain parameter is renamed likewise, as
// one input cannot be both.
class ParameterNames {
 public:
  // unbound: the circuit's unbound parameter names (UnboundParameterNames).
  ParameterNames(const std::vector<std::string>& unbound, const std::vector<std::string>& text_names) {
    std::vector<std::pair<std::string, bool>> symbols;  // base name, is a vector; each once
    std::unordered_set<std::string> scalars, vectors;   // the symbols' base names, by kind
    for (const std::string& name : unbound) {
      const std::optional<std::pair<std::string, uint64_t>> element = VectorElement(name);
      const std::string& base = element ? element->first : name;
      if ((element ? vectors : scalars).insert(base).second) symbols.emplace_back(base, element.has_value());
    }
    if (symbols.empty()) return;
    const std::unordered_set<std::string> of_text(text_names.begin(), text_names.end());
    std::unordered_set<std::string> used = of_text;
    used.insert(scalars.begin(), scalars.end());
    used.insert(vectors.begin(), vectors.end());
    for (const auto& [base, is_vector] : symbols) {
      const bool clashes = !IsIdentifier(base) || IsOpenQasm3Word(base) || of_text.contains(base) ||
                           (is_vector && scalars.contains(base));
      if (!clashes) continue;
      std::string written = FirstRenaming(base);
      while (IsOpenQasm3Word(written) || used.contains(written)) written += "_";
      used.insert(written);
      (is_vector ? renamed_vectors_ : renamed_scalars_).emplace(base, std::move(written));
    }
  }

  // A parameter's text as written: "t" or "theta[2]" under their written names.
  std::string operator()(const std::string& text) const {
    const std::optional<std::pair<std::string, uint64_t>> element = VectorElement(text);
    if (!element) return WrittenName(renamed_scalars_, text);
    return Vector(element->first) + "[" + std::to_string(element->second) + "]";
  }
  // The written name of a parameter vector.
  std::string Vector(const std::string& base) const { return WrittenName(renamed_vectors_, base); }

 private:
  static std::string WrittenName(const std::unordered_map<std::string, std::string>& renamed, const std::string& base) {
    const auto found = renamed.find(base);
    return found == renamed.end() ? base : found->second;
  }

  std::unordered_map<std::string, std::string> renamed_scalars_;
  std::unordered_map<std::string, std::string> renamed_vectors_;
};

// What the text itself names: its registers and the gates it defines, as written.
std::vector<std::string> NamesOfText(const QuantumCircuit& circuit, const CustomGateRegistry& registry,
                                     const std::vector<std::string>& defined_gates, const QasmNames& names) {
  std::vector<std::string> text_names = defined_gates;
  for (const auto& reg : circuit.quantum_registers) text_names.push_back(names.Register(reg->name));
  for (const auto& reg : circuit.ancilla_registers) text_names.push_back(names.Register(reg->name));
  for (const auto& reg : circuit.classical_registers) text_names.push_back(names.Register(reg->name));
  for (const CustomGateDefinition& definition : registry.Definitions()) text_names.push_back(definition.output_name);
  return text_names;
}

// OpenQASM 3 declares what the text leaves open: each unbound parameter becomes
// a program input that a reader's "inputs" binds, a plain name as a float and
// the elements of a parameter vector as one array, long enough for the highest
// index used.
std::string InputDeclarations(const std::vector<std::string>& unbound, const ParameterNames& written_name) {
  struct Input {
    std::string name;
    bool is_array;
    uint64_t length;
  };
  std::vector<Input> inputs;
  std::unordered_map<std::string, size_t> arrays;  // name -> index into inputs
  std::unordered_set<std::string> scalars;
  for (const std::string& name : unbound) {
    if (const auto element = VectorElement(name)) {
      const auto [array, added] = arrays.try_emplace(element->first, inputs.size());
      if (added) {
        inputs.push_back({element->first, true, element->second + 1});
      } else {
        inputs[array->second].length = std::max(inputs[array->second].length, element->second + 1);
      }
    } else if (scalars.insert(name).second) {
      inputs.push_back({name, false, 0});
    }
  }
  std::string text;
  for (const Input& input : inputs) {
    text += input.is_array ? "input array[float[64], " + std::to_string(input.length) + "] " +
                                 written_name.Vector(input.name) + ";\n"
                           : "input float[64] " + written_name(input.name) + ";\n";
  }
  return text;
}

void WriteTextFile(const std::string& filename, const std::string& text) {
  std::ofstream file(filename, std::ios::out | std::ios::trunc);
  if (file.is_open()) {
    file << text;
    file.close();
  }
  if (!file) throw RunTimeError("Unable to open file for writing circuit");
}

// Refuses, before anything is written, what the dialect cannot carry.
void RequireWritable(const QuantumCircuit& circuit, bool qasm2) {
  if (!qasm2) {
    RequireRegisterNames(circuit.quantum_registers);
    RequireRegisterNames(circuit.ancilla_registers);
    RequireRegisterNames(circuit.classical_registers);
    RequireInstructionNames(circuit.instruction_list);
  }
  RequireReadableValues(circuit.instruction_list, !qasm2, false);
}

// The text stands alone: the definitions of the gates its standard include lacks, whose
// names go to defined_gates.
std::string StandardDefinitions(const InstructionList& list, CustomGateRegistry& registry, bool qasm2,
                                std::vector<std::string>& defined_gates) {
  std::string text;
  for (DefinitionLine& line : qasm2 ? Qasm2DefinitionsUsed(list, registry) : OpenQasm3DefinitionsUsed(list, registry)) {
    text += line.text;
    defined_gates.push_back(std::move(line.name));
  }
  return text;
}

}  // namespace

std::string WriteCircuitQasm(const QuantumCircuit& circuit, QasmDialect dialect) {
  const bool qasm2 = dialect == QasmDialect::OpenQasm2;
  RequireWritable(circuit, qasm2);

  CustomGateRegistry registry;
  // Every block is numbered before the first definition is written.
  for (const InstructionPtr& instruction : circuit.instruction_list) {
    if (instruction->IsComposite()) CollectCustomGates(registry, *instruction, circuit, dialect);
  }

  std::vector<std::string> defined_gates;
  const std::string standard_definitions =
      StandardDefinitions(circuit.instruction_list, registry, qasm2, defined_gates);
  // Registers and blocks named like a word of the dialect are renamed, so that readers take them.
  const QasmNames names(dialect, circuit, registry, defined_gates);
  const RegisterNameMap register_name = [&names](const std::string& name) { return names.Register(name); };

  std::string text;
  if (!qasm2) text += "/*\nCircuit: " + CommentSafe(circuit.name) + "\n*/\n";
  text += qasm2 ? "OPENQASM 2.0;\ninclude \"qelib1.inc\";\n" : "OPENQASM 3;\ninclude \"stdgates.inc\";\n";
  text += standard_definitions;
  text += "\n// Register definitions\n";
  text += QuantumDeclarations(circuit.quantum_registers, dialect, register_name);
  text += QuantumDeclarations(circuit.ancilla_registers, dialect, register_name);
  text += ClassicalDeclarations(circuit.classical_registers, dialect, register_name);
  std::optional<ParameterNames> written_names;
  ParameterNameMap parameter_name;
  if (!qasm2) {
    const std::vector<std::string> unbound = UnboundParameterNames(circuit.instruction_list);
    written_names.emplace(unbound, NamesOfText(circuit, registry, defined_gates, names));
    text += InputDeclarations(unbound, *written_names);
    parameter_name = [&written_names](const std::string& name) { return (*written_names)(name); };
  }

  for (const InstructionPtr& instruction : circuit.instruction_list) {
    if (instruction->IsComposite()) {
      text += WriteCustomGateDefinitions(registry, *instruction, circuit, register_name, dialect);
    }
  }
  text += "\n// Instructions\n";
  text += WriteQasmInstruction(registry, circuit.instruction_list, circuit, register_name, dialect, parameter_name);
  return text;
}

std::string ExportCircuitQasm(const QuantumCircuit& circuit, QasmDialect dialect, bool formatted,
                              const std::string& filename) {
  std::string text = WriteCircuitQasm(circuit, dialect);
  if (formatted) PrintToUser(text + "\n");
  if (!filename.empty()) WriteTextFile(filename, text);
  return formatted ? std::string() : text;
}

}  // namespace zentrix
