#include "qasm/execution/tree_program_entry.hpp"

#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_source_reader.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix {

namespace {

using qasm_syntax::SyntaxDiagnostic;

// The line of the main source a report shows, or empty.
std::string SourceLine(const std::string& text, uint32_t wanted) {
  size_t start = 0;
  for (uint32_t line = 1; line < wanted && start != std::string::npos; ++line) {
    start = text.find('\n', start);
    if (start != std::string::npos) start += 1;
  }
  return start == std::string::npos ? std::string() : text.substr(start, text.find('\n', start) - start);
}

// The reader's report of a refused program, at the node's line and column:
// printed for the user unless quiet, and the exception's text.
[[noreturn]] void Report(const SyntaxDiagnostic& failure, const std::string& text, const RunSettings& settings) {
  // A bound of the circuit's registers is the caller's range error, not a code's text.
  if (!failure.detail.empty() && failure.code == qasm_code::kNumberOutOfRange) throw std::range_error(failure.detail);
  const std::string head = "Error E" + std::to_string(failure.code) + ": " +
                           std::string(QASMErrorMessage(failure.code)) + " Found in line: " +
                           std::to_string(failure.span.line) + " at character position " +
                           std::to_string(failure.span.column) + " in the code.";
  std::string shown;
  if (failure.span.file == 0 && failure.span.line > 0 && failure.span.column > 0) {
    const std::string line = SourceLine(text, failure.span.line);
    if (!line.empty()) shown = line + "\n" + std::string(failure.span.column - 1, ' ') + "^";
  }
  if (!settings.quiet) PrintToUser(head + "\n" + (shown.empty() ? "" : shown + "\n"));
  throw RunTimeError("Error importing OpenQASM 3 source file.\n" + head + (shown.empty() ? "" : "\n" + shown));
}

// The reader's warnings for a program that declares no qubit register (W29)
// or no qubit (W30): its circuit takes the reserved register.
void WarnWithoutQubits(const qasm_execution::ExecutionResult& result, const std::string& fileName) {
  QASMSourceReader source;
  source.fileName = fileName;
  if (result.qubitRegisters.empty()) source.ReportWarning(qasm_code::kQuantumRegisterExpected);
  int64_t declared = 0;
  for (const qasm_execution::RegisterRecord& record : result.qubitRegisters) declared += record.size;
  if (declared == 0) source.ReportWarning(qasm_code::kAtLeastOneQubitExpected);
}

// The parsed program run with the circuit side attached; source is the main
// text, for the line a report shows.
std::unique_ptr<QuantumCircuit> BuildCircuit(const qasm_syntax::ParsedProgram& parsed, const std::string& source,
                                             std::vector<InputParam> inputs, double globalPhase,
                                             const RunSettings& settings, const std::string& name,
                                             const std::string& fileName, std::function<bool()> interruptCheck) {
  if (parsed.diagnostic) Report(*parsed.diagnostic, source, settings);
  qasm_execution::CircuitSide side;
  qasm_execution::ExecutionOptions options;
  options.inputs = std::move(inputs);
  options.interruptCheck = std::move(interruptCheck);
  options.print = [&settings](const std::string& printed) {
    if (!settings.quiet && settings.sync) PrintToUser(printed);
  };
  side.Attach(options);
  const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, std::move(options));
  if (result.diagnostic) Report(*result.diagnostic, source, settings);
  WarnWithoutQubits(result, fileName);
  qasm_execution::Checked<std::unique_ptr<QuantumCircuit>> circuit =
      side.TakeCircuit(result, name, globalPhase, settings.qubit_count);
  if (!circuit) Report(circuit.failure(), source, settings);
  std::unique_ptr<QuantumCircuit> built = std::move(circuit).value();
  built->asynchronous_run = !settings.sync;
  return built;
}

}  // namespace

std::unique_ptr<QuantumCircuit> RunProgramTextThroughTree(const std::string& text, const std::string& includePath,
                                                          const std::string& /*includeInputDirectory*/,
                                                          bool /*strict*/, std::vector<InputParam> inputs,
                                                          double globalPhase, RunSettings settings,
                                                          std::function<bool()> interruptCheck) {
  qasm_syntax::LexOptions lexing;
  lexing.includePath = includePath;
  return BuildCircuit(qasm_syntax::ParseProgramText(text, lexing), text, std::move(inputs), globalPhase, settings, "",
                      "", std::move(interruptCheck));
}

std::unique_ptr<QuantumCircuit> RunProgramFileThroughTree(const std::string& fileName, const std::string& includePath,
                                                          bool /*strict*/, std::vector<InputParam> inputs,
                                                          double globalPhase, RunSettings settings,
                                                          std::function<bool()> interruptCheck) {
  return RunParsedProgramFile(ParseProgramFileOnce(fileName, includePath), std::move(inputs), globalPhase,
                              std::move(settings), std::move(interruptCheck));
}

ParsedProgramFile ParseProgramFileOnce(const std::string& fileName, const std::string& includePath) {
  qasm_syntax::LexOptions lexing;
  lexing.includePath = includePath;
  return ParsedProgramFile{fileName, qasm_syntax::ParseProgramFile(fileName, lexing)};
}

std::unique_ptr<QuantumCircuit> RunParsedProgramFile(const ParsedProgramFile& program, std::vector<InputParam> inputs,
                                                     double globalPhase, RunSettings settings,
                                                     std::function<bool()> interruptCheck) {
  const size_t slash = program.fileName.rfind('/');
  return BuildCircuit(program.parsed, std::string(), std::move(inputs), globalPhase, settings,
                      slash == std::string::npos ? std::string() : program.fileName.substr(slash + 1),
                      program.fileName, std::move(interruptCheck));
}

}  // namespace zentrix
