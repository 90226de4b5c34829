#include "export/qasm_names.hpp"

#include <algorithm>
#include <cctype>

#include "circuit/qelib1_gates.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/custom_gate_registry.hpp"
#include "export/instruction_qasm_text.hpp"
#include "gates/gate_kinds.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/qasm_keyword_table.hpp"

namespace zentrix {

namespace {

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Words an OpenQASM 2 reader takes for something else than a name: OpenQASM 2's
// own words, qelib1.inc's gates and this library's other gate words. A register
// may still carry a gate word outside qelib1.inc (the importer reads it as a
// name there); "e" is read as a name everywhere.
bool IsQasm2Word(const std::string& name, bool is_register) {
  if (IsQelib1GateName(name)) return true;
  const QASMKeyword* keyword = FindQASMKeyword(name, kQASM2Dialect);
  if (keyword == nullptr || keyword->kind == TokenE) return false;
  return !(is_register && IsQasm2FreeGateWord(name));
}

// A block is a gate: it may not be named like a gate either reader knows (the
// words of both dialects) nor like a formal of the definitions it may be called in.
bool IsReservedBlockName(const std::string& name) {
  return IsOpenQasm3Word(name) || IsQasm2Word(name, false) || IsFormalName(name);
}

// Appends each register name not listed yet (seen: the names listed).
template <class RegisterPtr>
void AddRegisterNames(const std::vector<RegisterPtr>& registers, std::vector<std::string>& names,
                      std::unordered_set<std::string>& seen) {
  for (const RegisterPtr& reg : registers) {
    if (seen.insert(reg->name).second) names.push_back(reg->name);
  }
}

}  // namespace

bool IsOpenQasm3Word(const std::string& name) {
  const QASMKeyword* keyword = FindQASMKeyword(name, kOpenQASM3Dialect);
  if (keyword != nullptr) return keyword->kind != TokenE;
  // The reader's call of a matrix, as qasm3() writes unitaries.
  if (name == GateQasmName(GateUnitary)) return true;
  return std::find(kOpenQASM3ReservedNames.begin(), kOpenQASM3ReservedNames.end(), name) !=
         kOpenQASM3ReservedNames.end();
}

QasmNames::QasmNames(QasmDialect dialect, const QuantumCircuit& circuit, CustomGateRegistry& registry,
                     const std::vector<std::string>& defined_gates)
    : dialect_(dialect), taken_(defined_gates.begin(), defined_gates.end()) {
  std::vector<std::string> register_names;
  std::unordered_set<std::string> seen;
  AddRegisterNames(circuit.quantum_registers, register_names, seen);
  AddRegisterNames(circuit.ancilla_registers, register_names, seen);
  AddRegisterNames(circuit.classical_registers, register_names, seen);
  const std::vector<CustomGateDefinition>& definitions = registry.Definitions();
  std::vector<std::string> block_names;
  for (const CustomGateDefinition& definition : definitions) block_names.push_back(registry.NumberedName(definition));

  // Names that are fine as they are keep them; the others are changed and numbered around them.
  std::vector<bool> register_kept(register_names.size());
  std::vector<bool> block_kept(block_names.size());
  for (size_t i = 0; i < register_names.size(); ++i) register_kept[i] = Keep(register_names[i], Kind::Register);
  for (size_t i = 0; i < block_names.size(); ++i) block_kept[i] = Keep(block_names[i], Kind::Block);
  for (size_t i = 0; i < register_names.size(); ++i) {
    const std::string& name = register_names[i];
    registers_.emplace(name, register_kept[i] ? name : Claim(name, Kind::Register));
  }
  for (size_t i = 0; i < block_names.size(); ++i) {
    registry.SetOutputName(i, block_kept[i] ? block_names[i] : Claim(block_names[i], Kind::Block));
  }
}

bool QasmNames::IsReserved(const std::string& name, Kind kind) const {
  if (kind == Kind::Block) return IsReservedBlockName(name);
  if (dialect_ == QasmDialect::OpenQasm3) return IsOpenQasm3Word(name);
  return IsQasm2Word(name, kind == Kind::Register);
}

bool QasmNames::IsIdentifier(const std::string& name) const {
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsWordCharacter)) return false;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  return dialect_ == QasmDialect::OpenQasm3 ? std::isdigit(first) == 0 : std::islower(first) != 0;
}

std::string QasmNames::AsIdentifier(const std::string& name, Kind kind) const {
  if (IsIdentifier(name)) return name;
  if (dialect_ == QasmDialect::OpenQasm3 || name.empty() ||
      !std::all_of(name.begin(), name.end(), IsWordCharacter)) {
    throw RunTimeError("Invalid name for OpenQASM output: " + name);
  }
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (std::isupper(first)) return static_cast<char>(std::tolower(first)) + name.substr(1);
  return (kind == Kind::Register ? "r_" : "g_") + name;
}

bool QasmNames::Keep(const std::string& name, Kind kind) {
  if (!IsIdentifier(name) || IsReserved(name, kind) || taken_.contains(name)) return false;
  taken_.insert(name);
  return true;
}

std::string QasmNames::Claim(const std::string& name, Kind kind) {
  const std::string base = AsIdentifier(name, kind);
  std::string candidate = base;
  for (int number = 1; IsReserved(candidate, kind) || taken_.contains(candidate); ++number) {
    candidate = base + "_" + std::to_string(number);
  }
  taken_.insert(candidate);
  return candidate;
}

std::string QasmNames::Register(const std::string& name) const {
  const auto found = registers_.find(name);
  return found != registers_.end() ? found->second : AsIdentifier(name, Kind::Register);
}

}  // namespace zentrix
