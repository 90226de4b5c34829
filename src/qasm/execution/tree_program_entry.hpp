// An OpenQASM 3 program text read once into a syntax tree and run by the
// executor, with the circuit side attached: the circuit it builds.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.hpp"

#include "foundation/run_settings.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/mid_circuit_runner.hpp"
#include "qasm/program_bits.hpp"
#include "qasm/qasm_program_tables.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix::qasm_execution {
struct ProgramChecks;
class CallInstructionCache;
}  // namespace zentrix::qasm_execution

namespace zentrix {

class QuantumCircuit;

// Reads an OpenQASM program text, runs it and returns its circuit (the body of
// OpenQASM.loads and QuantumCircuit.from_qasm_str). A refused program throws
// RunTimeError with the numbered report ("Error importing OpenQASM 3 source
// file." and "Error E<n>: <text> Found in line: <l> ..."), register totals
// past their bounds std::range_error. Print statements go to the user's
// printer unless the settings are quiet. interruptCheck, when given, is asked
// now and then and stops the run (QASMInterrupt) when it says so. The report
// of a refusal is printed for the user too, unless quietReport (the reader's
// own quiet setting).
std::unique_ptr<QuantumCircuit> RunProgramTextThroughTree(const std::string& text, const std::string& includePath,
                                                          const std::string& includeInputDirectory, bool strict,
                                                          std::vector<InputParam> inputs, double globalPhase,
                                                          RunSettings settings = ProcessRunSettings().Snapshot(),
                                                          std::function<bool()> interruptCheck = {},
                                                          bool quietReport = false, ProgramBits* bits = nullptr);

// The same for a program file (the body of OpenQASM.load and the other file
// loaders); the circuit takes the file's name.
std::unique_ptr<QuantumCircuit> RunProgramFileThroughTree(const std::string& fileName, const std::string& includePath,
                                                          bool strict, std::vector<InputParam> inputs,
                                                          double globalPhase,
                                                          RunSettings settings = ProcessRunSettings().Snapshot(),
                                                          std::function<bool()> interruptCheck = {},
                                                          bool quietReport = false, ProgramBits* bits = nullptr);

// A program file read and parsed once, for a run that executes it again and
// again: every execution walks the one immutable tree, so executions on
// several threads may share it. A file that could not be read or parsed is
// kept with its report, given by each execution.
struct ParsedProgramFile {
  std::string fileName;  // NOLINT(readability-identifier-naming)
  qasm_syntax::ParsedProgram parsed;
};

// interruptCheck, when set, is asked while the file is read (QASMInterrupt stops it).
ParsedProgramFile ParseProgramFileOnce(const std::string& fileName, const std::string& includePath,
                                       const std::function<bool()>& interruptCheck = {});

// One execution of a parsed program file, with the contract of
// RunProgramFileThroughTree; the file is not read again.
std::unique_ptr<QuantumCircuit> RunParsedProgramFile(const ParsedProgramFile& program, std::vector<InputParam> inputs,
                                                     double globalPhase,
                                                     RunSettings settings = ProcessRunSettings().Snapshot(),
                                                     std::function<bool()> interruptCheck = {}, bool strict = false,
                                                     bool quietReport = false, ProgramBits* bits = nullptr);

// The exception of a refused program: its text is the report, code its number.
class ProgramRefusal : public RunTimeError {
 public:
  ProgramRefusal(const std::string& report, std::string printed, int32_t code)
      : RunTimeError(report), printed_(std::move(printed)), code_(code) {}
  // The report as it is printed for the user.
  const std::string& printed() const { return printed_; }
  int32_t code() const { return code_; }

 private:
  std::string printed_;
  int32_t code_;
};

// What the shots of one program run share: the parsed file, and the qubit
// registers of every shot's circuit, found once by running the program up to
// where it first reads a measured value (a program without a qubit register
// takes reserved_qubits qubits, as its circuit does).
struct ProgramRunPlan {
  std::shared_ptr<const ParsedProgramFile> program;
  std::vector<qasm_execution::RegisterRecord> qubit_registers;
  int64_t reserved_qubits = 0;
  bool refused = false;  // the file did not parse, or its definitions are refused: each shot reports it
  std::shared_ptr<const qasm_execution::ProgramChecks> checks = nullptr;  // worked out once; none: the file did not parse
};

// interruptCheck, when set, is asked while the plan is worked out (QASMInterrupt stops it).
ProgramRunPlan PlanProgramRun(std::shared_ptr<const ParsedProgramFile> program, const std::vector<InputParam>& inputs,
                              const RunSettings& settings, const std::function<bool()>& interruptCheck = {});

// One execution of a program run.
struct ProgramShotRequest {
  const std::vector<InputParam>& inputs;
  double global_phase = 0.0;
  const RunSettings& settings;  // the shot's side works from its own copy
  const std::string& data_file;  // empty: none
  uint64_t shot = 0;
  std::function<bool()> interrupt_check;
  bool quiet = true;  // neither prints nor reports are shown
  // The thread's instructions of earlier shots, for a shot whose circuit is
  // dropped unread: its calls take them where they match, and its own go there.
  qasm_execution::CallInstructionCache* cache = nullptr;
  // The thread's counts of work known ahead from earlier shots; null: the shot counts for itself.
  qasm_execution::GateCounts* gate_counts = nullptr;
};

struct ProgramShotOutcome {
  ProgramOutcome outcome;
  // The shot's circuit, with its engine; with a cache, without its instructions.
  std::unique_ptr<QuantumCircuit> circuit;
  ProgramBits bits;  // the program's global bit registers as the shot left them
};

// The shot: the tree executed with a quantum side that runs the circuit so
// far through runner wherever a measured value is read, and a last run at its
// end. A refused program throws its ProgramRefusal, a failed engine run its
// own exception.
ProgramShotOutcome RunProgramShot(const ProgramRunPlan& plan, const ProgramShotRequest& request,
                                  MidCircuitRunner& runner);

}  // namespace zentrix
