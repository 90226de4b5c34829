// The QASM 2 import entry points: the declaration pass, the checks between the
// passes, the circuit, the statement pass and the numbered error report.
#include "circuit/quantum_circuit.hpp"
#include "foundation/file_system.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

qasm2::qasm2() : delimiters(kQASMDelimiters) {}

void qasm2::ResetForImport() {
  header_seen = false;
  qelib1_included = false;
  gate_definitions.clear();
  opaque_gates.clear();
  quantum_registers.clear();
  classical_registers.clear();
  error_code = 0;
  token = QASMToken{};
  expression_depth_ = 0;
  expansion_stack_.clear();
  expansion_charges_.clear();
  charged_elements_ = 0;
  sourceLineTooLong = false;
  sourceNotUtf8 = false;
  ArmMemoryReserve();
  StartSource(nullptr);
}

std::unique_ptr<QuantumCircuit> qasm2::ImportText(const std::string& text, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  auto reader = std::make_unique<QASMSourceReader>();
  reader->SetText(text);
  StartSource(std::move(reader));
  this->include_path = include_path;
  return RunImport(false, std::string(), strict);
}

std::unique_ptr<QuantumCircuit> qasm2::ImportFile(const std::string& path, const std::string& include_path,
                                                  const std::string& /*include_input_directory*/, bool strict) {
  ResetForImport();
  auto reader = std::make_unique<QASMSourceReader>();
  // A device, a pipe or a folder is no source file: it could be read without end, or not at all.
  if (IsRegularFile(path)) {
    try {
      reader->fileStream.open(path, std::ios::in | std::ios::binary);
    } catch (const std::exception&) {
    }
  }
  if (!reader->fileStream.is_open()) {
    ReportEntryError(89, "Error: Unable to open the file " + path + "\n");
  }
  reader->fileName = path;
  StartSource(std::move(reader));
  this->include_path = include_path;
  return RunImport(true, path, strict);
}

std::unique_ptr<QuantumCircuit> qasm2::LoadFile(const std::string& path, const std::string& include_path,
                                                const std::string& include_input_directory) {
  quiet = true;
  return ImportFile(path, include_path, include_input_directory, true);
}

std::unique_ptr<QuantumCircuit> qasm2::RunImport(bool from_file, const std::string& path, bool strict) {
  const bool declared = ScanDeclarations();
  // A pass that met an over-long line or a byte that is not UTF-8 saw a false
  // end of input, whatever it made of it.
  if (!SourceReadWhole()) ReportNumberedError(from_file ? " in line: " : " Found in line: ");
  if (!declared) ReportNumberedError(from_file ? " in line: " : " Found in line: ");
  if (strict) {
    if (!header_seen) ReportEntryError(31, "Error: The given file is not QASM 2.0 standard source file.\n");
    if (!qelib1_included) {
      ReportEntryError(17, from_file ? "Error: Default include file is not included.\n"
                                     : "Error: Default include file \"qelib1.inc\" is not included.\n");
    }
  }
  if (quantum_registers.empty()) ReportEntryError(29, "Error: At least one quantum register must be defined.\n");
  int64_t total_qubits = 0;
  for (const QuantumRegisterDeclaration& declaration : quantum_registers) total_qubits += declaration.size;
  if (total_qubits == 0) ReportEntryError(30, "Error: At least one qubit must be defined.\n");

  std::vector<QuantumRegisterPtr> quantum;
  std::vector<ClassicalRegisterPtr> classical;
  for (const QuantumRegisterDeclaration& declaration : quantum_registers) quantum.push_back(declaration.reg);
  for (const ClassicalRegisterDeclaration& declaration : classical_registers) classical.push_back(declaration.reg);
  std::string name;
  if (const size_t slash = path.rfind('/'); from_file && slash != std::string::npos) name = path.substr(slash + 1);
  auto circuit = std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{},
                                                  std::move(classical), name, 0.0);
  RewindSource();
  const bool executed = ExecuteStatements(*circuit);
  const bool whole = SourceReadWhole();
  if (!executed || !whole) {
    circuit.reset();  // no partly built circuit survives
    ReportNumberedError(" Found in line: ");
  }
  CloseIncludeFiles();
  return circuit;
}

bool qasm2::SourceReadWhole() {
  if (!sourceLineTooLong && !sourceNotUtf8) return true;
  error_code = sourceLineTooLong ? 3 : 31;
  errorTokenLength = 0;
  MoveToSourceFault();
  return false;
}

void qasm2::ReportNumberedError(const std::string& joining_text) {
  const QASMReadState state = sourceReader ? sourceReader->State() : QASMReadState{};
  const uint64_t column = state.column;
  std::string report = "Error E" + std::to_string(error_code) + ": " + std::string(QASMErrorMessage(error_code)) +
                       joining_text + std::to_string(state.line + 1) + " at character position: " +
                       std::to_string(column);
  if (sourceReader && sourceReader->readsFile) report += " in the file " + sourceReader->fileName;
  report += "\n";
  ReportSourceError(std::move(report), true, column);
}

void qasm2::ReportEntryError(int32_t code, const std::string& text) {
  error_code = code;
  ReportSourceError(text, false, 0);
}

}  // namespace zentrix
