#include "qasm/execution/tree_program_entry.hpp"

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/qasm_messages.hpp"
#include "circuit/registers.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/execution/mid_circuit_side.hpp"
#include "qasm/execution/tree_program_bits.hpp"
#include "qasm/execution/program_executor.hpp"
#include "qasm/execution/program_report.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/parser.hpp"
#include "qasm/syntax/tree_release.hpp"

namespace zentrix {

namespace {

using qasm_syntax::SyntaxDiagnostic;

// Where a refused program came from, for its report.
struct ProgramOrigin {
  const std::string& text;      // a program text, or empty
  const std::string& file_name;  // a program file, or empty
};

// The reader's report of a refused program: printed for the user, and the
// exception's text. A bound of the circuit's registers is the caller's range
// error, not a code's text.
[[noreturn]] void Report(const SyntaxDiagnostic& failure, const ProgramOrigin& origin,
                         const qasm_syntax::SourceFiles* files, bool whileParsing, bool quiet) {
  if (!failure.detail.empty() && failure.code == qasm_code::kNumberOutOfRange) throw std::range_error(failure.detail);
  const qasm_execution::ProgramReport report =
      qasm_execution::ComposeProgramReport(failure, {origin.text, origin.file_name, files, whileParsing});
  if (!quiet) PrintToUser(report.printed);
  throw ProgramRefusal(report.exception, report.printed, failure.code);
}

// Refuses, with its report, a program that did not parse or whose
// definitions are refused before anything runs; else the tree's checks.
qasm_execution::ProgramChecks CheckParsed(const qasm_syntax::ParsedProgram& parsed, const ProgramOrigin& origin,
                                          bool quietReport, const std::function<bool()>& interruptCheck = {}) {
  if (parsed.diagnostic) Report(*parsed.diagnostic, origin, &parsed.files, true, quietReport);
  qasm_execution::ProgramChecks checks = qasm_execution::CheckProgram(*parsed.tree, interruptCheck);
  // A file whose declarations are refused is reported before anything runs,
  // as a failure of the file rather than of a shot.
  if (!origin.file_name.empty() && !checks.definitions) {
    Report(checks.definitions.failure(), origin, &parsed.tree->files, true, quietReport);
  }
  return checks;
}

// A strict reader expects the standard gates' include (W17); any include of
// them counts.
void WarnWithoutTheStandardInclude(const qasm_syntax::SyntaxTree& tree, const std::string& fileName) {
  for (const qasm_syntax::StatementPtr& statement : tree.statements) {
    const auto* include = std::get_if<qasm_syntax::IncludeStatement>(&statement->node);
    if (include != nullptr && include->built_in) return;
  }
  PrintToUser(QASMWarningText(qasm_code::kDefaultIncludeFileExpected, 1, fileName));
}

// The parsed program run with the circuit side attached; origin names the
// program's text or file, for the line a report shows.
std::unique_ptr<QuantumCircuit> BuildCircuit(const qasm_syntax::ParsedProgram& parsed, const ProgramOrigin& origin,
                                             std::vector<InputParam> inputs, double globalPhase,
                                             const RunSettings& settings, const std::string& name, bool strict,
                                             std::function<bool()> interruptCheck, bool quietReport,
                                             ProgramBits* bits) {
  const qasm_execution::ProgramChecks checks = CheckParsed(parsed, origin, quietReport, interruptCheck);
  const std::string& fileName = origin.file_name;
  if (strict) WarnWithoutTheStandardInclude(*parsed.tree, fileName);
  // Shared, so that an interrupted build can give it away to be freed.
  auto held = std::make_shared<qasm_execution::CircuitSide>(globalPhase);
  qasm_execution::CircuitSide& side = *held;
  qasm_execution::ExecutionOptions options;
  options.inputs = std::move(inputs);
  options.interrupt_check = std::move(interruptCheck);
  options.print = [&settings](const std::string& printed) {
    if (!settings.quiet && settings.sync) PrintToUser(printed);
  };
  // Warnings are shown whatever the quiet setting: quiet silences print statements only.
  options.warn = [](const std::string& warning) { PrintToUser(warning); };
  side.Attach(options);
  side.HoldTree(*parsed.tree);
  ArmMemoryReserve();
  const qasm_execution::ExecutionResult result = ReleasingOnInterrupt(held, [&] {
    return qasm_execution::ExecuteProgram(parsed.tree, checks, std::move(options));
  });
  if (result.diagnostic) Report(*result.diagnostic, origin, &parsed.tree->files, false, quietReport);
  qasm_execution::Checked<std::unique_ptr<QuantumCircuit>> circuit =
      side.TakeCircuit(result, name, settings.qubit_count);
  if (!circuit) Report(circuit.failure(), origin, &parsed.tree->files, false, quietReport);
  std::unique_ptr<QuantumCircuit> built = std::move(circuit).value();
  built->asynchronous_run = !settings.sync;
  if (bits != nullptr) *bits = qasm_execution::ProgramBitsOf(result, side.PendingClbits());
  return built;
}

// The name a circuit of a program file takes: the file's last path component.
std::string CircuitNameOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(slash + 1);
}

// A shot's circuit: the plan's qubit registers and one bit per qubit, where
// the shot reads what it measures. The program's own bit registers are not
// laid out here: their values live in the executor, and bits the engine
// never writes would read as zeros.
std::unique_ptr<QuantumCircuit> ShotCircuit(const ProgramRunPlan& plan, double globalPhase) {
  std::vector<QuantumRegisterPtr> quantum;
  quantum.reserve(std::max<std::size_t>(plan.qubit_registers.size(), 1));
  int64_t qubits = 0;
  for (const qasm_execution::RegisterRecord& record : plan.qubit_registers) {
    quantum.push_back(std::make_shared<QuantumRegister>(static_cast<int32_t>(record.size), record.name));
    qubits += record.size;
  }
  if (qubits == 0) {
    quantum.push_back(std::make_shared<QuantumRegister>(static_cast<int32_t>(plan.reserved_qubits),
                                                        QASMCommon::kReservedQubitsName));
    qubits = plan.reserved_qubits;
  }
  std::vector<ClassicalRegisterPtr> classical{
      std::make_shared<ClassicalRegister>(static_cast<int32_t>(qubits), QASMCommon::kReaderBitsName)};
  return std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{}, std::move(classical),
                                          CircuitNameOf(plan.program->fileName), globalPhase);
}

// The end of a long build frees the tree it read, a second's work, as a stop
// is heard: an interrupt that came meanwhile stops the load here, rather than
// hand the circuit to a caller that was interrupted (which would free it again
// before it heard).
std::unique_ptr<QuantumCircuit> UnlessInterrupted(std::unique_ptr<QuantumCircuit> built,
                                                  std::shared_ptr<const qasm_syntax::SyntaxTree> tree,
                                                  const std::function<bool()>& interruptCheck) {
  ReleasingOnInterrupt(built, [&] {
    qasm_syntax::ReleaseTree(std::move(tree), interruptCheck);
    if (interruptCheck && interruptCheck()) throw QASMInterrupt();
  });
  return built;
}

}  // namespace

std::unique_ptr<QuantumCircuit> RunProgramTextThroughTree(const std::string& text, const std::string& includePath,
                                                          const std::string& /*includeInputDirectory*/,
                                                          bool strict, std::vector<InputParam> inputs,
                                                          double globalPhase, RunSettings settings,
                                                          std::function<bool()> interruptCheck, bool quietReport,
                                                          ProgramBits* bits) {
  // Armed before the text is read: what a failure path needs is taken while memory is at hand.
  ArmMemoryReserve();
  qasm_syntax::LexOptions lexing;
  lexing.includePath = includePath;
  lexing.byte_budget = QASMCommon::RefreshProgramByteBudget();
  lexing.interrupt_check = interruptCheck;
  const std::string noFile;
  qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, lexing);
  std::unique_ptr<QuantumCircuit> built = ReleasingOnInterrupt(parsed.tree, [&] {
    return BuildCircuit(parsed, {text, noFile}, std::move(inputs), globalPhase, settings, "", strict, interruptCheck,
                        quietReport, bits);
  });
  std::shared_ptr<const qasm_syntax::SyntaxTree> tree = std::move(parsed.tree);
  parsed = {};
  return UnlessInterrupted(std::move(built), std::move(tree), interruptCheck);
}

std::unique_ptr<QuantumCircuit> RunProgramFileThroughTree(const std::string& fileName, const std::string& includePath,
                                                          bool strict, std::vector<InputParam> inputs,
                                                          double globalPhase, RunSettings settings,
                                                          std::function<bool()> interruptCheck, bool quietReport,
                                                          ProgramBits* bits) {
  // Parsed before the check is moved on: as two arguments of one call, the move could come first.
  ParsedProgramFile program = ParseProgramFileOnce(fileName, includePath, interruptCheck);
  std::unique_ptr<QuantumCircuit> built = ReleasingOnInterrupt(program.parsed.tree, [&] {
    return RunParsedProgramFile(program, std::move(inputs), globalPhase, std::move(settings), interruptCheck, strict,
                                quietReport, bits);
  });
  std::shared_ptr<const qasm_syntax::SyntaxTree> tree = std::move(program.parsed.tree);
  program = {};
  return UnlessInterrupted(std::move(built), std::move(tree), interruptCheck);
}

ParsedProgramFile ParseProgramFileOnce(const std::string& fileName, const std::string& includePath,
                                       const std::function<bool()>& interruptCheck) {
  ArmMemoryReserve();
  qasm_syntax::LexOptions lexing;
  lexing.includePath = includePath;
  lexing.byte_budget = QASMCommon::RefreshProgramByteBudget();
  lexing.interrupt_check = interruptCheck;
  return ParsedProgramFile{fileName, qasm_syntax::ParseProgramFile(fileName, lexing)};
}

std::unique_ptr<QuantumCircuit> RunParsedProgramFile(const ParsedProgramFile& program, std::vector<InputParam> inputs,
                                                     double globalPhase, RunSettings settings,
                                                     std::function<bool()> interruptCheck, bool strict,
                                                     bool quietReport, ProgramBits* bits) {
  const std::string noText;
  return BuildCircuit(program.parsed, {noText, program.fileName}, std::move(inputs), globalPhase, settings,
                      CircuitNameOf(program.fileName), strict, std::move(interruptCheck), quietReport, bits);
}

ProgramRunPlan PlanProgramRun(std::shared_ptr<const ParsedProgramFile> program, const std::vector<InputParam>& inputs,
                              const RunSettings& settings, const std::function<bool()>& interruptCheck) {
  ProgramRunPlan plan{std::move(program), {}, settings.qubit_count};
  const qasm_syntax::ParsedProgram& parsed = plan.program->parsed;
  if (!parsed.diagnostic) plan.checks = std::make_shared<const qasm_execution::ProgramChecks>(
                              qasm_execution::CheckProgram(*parsed.tree, interruptCheck));
  plan.refused = !plan.checks || !plan.checks->definitions;
  if (plan.refused) return plan;
  qasm_execution::ExecutionOptions options;
  options.inputs = inputs;
  options.interrupt_check = interruptCheck;
  options.print = [](const std::string&) {};
  options.registers_past_measured_read = true;
  // Without a quantum side the run stops where it first reads a measured
  // value (still declaring the registers that follow); a failure is the
  // shots' to report.
  qasm_execution::ExecutionResult probe =
      qasm_execution::ExecuteProgram(plan.program->parsed.tree, *plan.checks, std::move(options));
  plan.qubit_registers = std::move(probe.qubitRegisters);
  return plan;
}

ProgramShotOutcome RunProgramShot(const ProgramRunPlan& plan, const ProgramShotRequest& request,
                                  MidCircuitRunner& runner) {
  const ParsedProgramFile& program = *plan.program;
  const std::string noText;
  const ProgramOrigin origin{noText, program.fileName};
  if (plan.refused) CheckParsed(program.parsed, origin, request.quiet);
  qasm_execution::MidCircuitSide side(ShotCircuit(plan, request.global_phase),
                                      {runner, request.settings, request.data_file, request.shot, request.cache});
  side.HoldTree(*program.parsed.tree);
  qasm_execution::ExecutionOptions options;
  options.inputs = request.inputs;
  options.interrupt_check = request.interrupt_check;
  options.kept_gate_counts = request.gate_counts;
  options.print = [quiet = request.quiet || request.settings.quiet](const std::string& printed) {
    if (!quiet) PrintToUser(printed);
  };
  side.Attach(options);
  // The tree's checks were worked out once for the run, not again for each shot.
  const qasm_execution::ExecutionResult result =
      qasm_execution::ExecuteProgram(program.parsed.tree, *plan.checks, std::move(options));
  if (result.diagnostic) Report(*result.diagnostic, origin, &program.parsed.tree->files, false, request.quiet);
  ProgramBits bits = qasm_execution::ProgramBitsOf(result, {});
  bits.amplitude = side.RunRest().amplitude;
  ProgramOutcome outcome = bits.Outcome();
  return ProgramShotOutcome{std::move(outcome), side.TakeCircuit(), std::move(bits)};
}

}  // namespace zentrix
