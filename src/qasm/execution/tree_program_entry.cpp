#include "qasm/execution/tree_program_entry.hpp"

#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix {

namespace {

using qasm_syntax::SyntaxDiagnostic;

// The reader's report of a refused program text, at the node's line and column.
[[noreturn]] void Report(const SyntaxDiagnostic& failure, const std::string& text) {
  // A bound of the circuit's registers is the caller's range error, not a code's text.
  if (!failure.detail.empty() && failure.code == qasm_code::kNumberOutOfRange) throw std::range_error(failure.detail);
  std::string report = "Error importing OpenQASM 3 source file.\nError E" + std::to_string(failure.code) + ": " +
                       std::string(QASMErrorMessage(failure.code)) + " Found in line: " +
                       std::to_string(failure.span.line) + " at character position " +
                       std::to_string(failure.span.column) + " in the code.";
  if (failure.span.file == 0 && failure.span.line > 0) {
    size_t start = 0;
    for (uint32_t line = 1; line < failure.span.line && start != std::string::npos; ++line) {
      start = text.find('\n', start);
      if (start != std::string::npos) start += 1;
    }
    if (start != std::string::npos) {
      const std::string shown = text.substr(start, text.find('\n', start) - start);
      if (!shown.empty() && failure.span.column > 0) {
        report += "\n" + shown + "\n" + std::string(failure.span.column - 1, ' ') + "^";
      }
    }
  }
  throw RunTimeError(report);
}

}  // namespace

std::unique_ptr<QuantumCircuit> RunProgramTextThroughTree(const std::string& text, const std::string& includePath,
                                                          const std::string& /*includeInputDirectory*/,
                                                          bool /*strict*/, std::vector<InputParam> inputs,
                                                          double globalPhase, RunSettings settings) {
  qasm_syntax::LexOptions lexing;
  lexing.includePath = includePath;
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, lexing);
  if (parsed.diagnostic) Report(*parsed.diagnostic, text);
  qasm_execution::CircuitSide side;
  qasm_execution::ExecutionOptions options;
  options.inputs = std::move(inputs);
  options.print = [&settings](const std::string& printed) {
    if (!settings.quiet && settings.sync) PrintToUser(printed);
  };
  side.Attach(options);
  const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, std::move(options));
  if (result.diagnostic) Report(*result.diagnostic, text);
  qasm_execution::Checked<std::unique_ptr<QuantumCircuit>> circuit =
      side.TakeCircuit(result, std::string(), globalPhase, settings.qubit_count);
  if (!circuit) Report(circuit.failure(), text);
  std::unique_ptr<QuantumCircuit> built = std::move(circuit).value();
  built->asynchronous_run = !settings.sync;
  return built;
}

}  // namespace zentrix
