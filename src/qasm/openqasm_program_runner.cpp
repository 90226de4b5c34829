// The program runner: a clean reader, the pre-scan, the circuit from the
// declared registers, the statement pass and the error report of each entry.
#include <new>
#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/file_system.hpp"
#include "foundation/memory_reserve.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

}  // namespace

RunSettings OpenQASM::CurrentRunSettings() const {
  return runBackend ? run_settings : ProcessRunSettings().Snapshot();
}

// Resets every variable of the global scope and then empties its list, and does nothing when there
// is no scope at all. RunPasses calls it between the pre-scan and the statement pass. Without it,
// the statement pass would find each global name already declared and fail with a duplicate
// definition. The global qubit registers are kept, because the circuit is built from them.
void OpenQASM::ClearScopeVariables() {
  if (scopes.empty()) return;
  for (auto& variable : scopes.front().variables) variable->Reset();
  scopes.front().variables.Clear();
}

// An empty function turns the checks off, because CheckInterrupt tests the callback before calling
// it.
void OpenQASM::SetInterruptCheck(std::function<bool()> check) { interrupt_check = std::move(check); }

// Throws QASMInterrupt only when a check is set and returns true. Every catch site in RunPasses
// rethrows it after closing the include files.
void OpenQASM::CheckInterrupt() {
  if (interrupt_check && interrupt_check()) throw QASMInterrupt{};
}

// Brings the reader back to exactly one empty global scope and clears all per-run state, so a
// reader that is used again starts each run alike. Each scope is released before the stack is
// cleared. The program inputs are not touched here; RunProgramText replaces them after this call.
// StartSource(nullptr) drops any earlier reader, and the entry points install their own reader
// afterwards.
void OpenQASM::ResetForRun() {
  for (QASMScope& scope : scopes) scope.Release();
  scopes.clear();
  scopes.emplace_back();
  userGates.Clear();
  subroutines.Clear();
  block_declarations.clear();
  defaultIncludeSeen = false;
  executedInstructionCount = 0;
  pendingMeasuredClbits.clear();
  lastRunBits.clear();
  lastRunAmplitude = {0.0, 0.0};
  sliceValueType = QASMDataType::None;
  sliceShape.clear();
  errorCode = 0;
  errorTokenLength = 0;
  currentToken = QASMToken{};
  statement_token = QASMToken{};
  nesting_depth = 0;
  source_line_too_long = false;
  source_not_utf8 = false;
  lastErrorText.clear();
  tree_outcome.reset();
  ArmMemoryReserve();
  StartSource(nullptr);
}

std::unique_ptr<QuantumCircuit> OpenQASM::RunProgramText(const std::string& text,
                                                         const std::string& includePathArgument,
                                                         const std::string& /*includeInputDirectory*/, bool strict,
                                                         std::vector<InputParam> programInputs,
                                                         double globalPhase) {
  // The reset has to come first, because it ends with a null source that the new reader then
  // replaces.
  ResetForRun();
  inputs = std::move(programInputs);
  auto reader = std::make_unique<QASMSourceReader>();
  reader->SetText(text);
  StartSource(std::move(reader));
  includePath = includePathArgument;
  // Text has no file name, so the circuit name stays empty and the reports use the text form.
  return RunPasses(false, std::string(), strict, globalPhase);
}

std::unique_ptr<QuantumCircuit> OpenQASM::RunProgramFile(const std::string& fileName,
                                                         const std::string& includePathArgument, bool strict,
                                                         double globalPhase) {
  ResetForRun();
  auto reader = std::make_unique<QASMSourceReader>();
  // A device, a pipe or a folder is no program file.
  if (IsRegularFile(fileName)) {
    // A failure to open leaves the stream closed, and that is reported below. An exception thrown
    // by open is swallowed for the same reason.
    try {
      reader->fileStream.open(fileName, std::ios::in | std::ios::binary);
    } catch (const std::exception&) {
    }
  }
  // The name is stored even when the open failed, so the error report can name the file.
  reader->fileName = fileName;
  const bool opened = reader->fileStream.is_open();
  StartSource(std::move(reader));
  if (!opened) ReportSourceError("Error: Unable to open the file " + fileName + "\n", false, 0);
  includePath = includePathArgument;
  // The circuit is named after the part following the last '/', so "dir/bell.qasm" gives
  // "bell.qasm". A name without any '/' gives an empty circuit name.
  const size_t slash = fileName.rfind('/');
  return RunPasses(true, slash == std::string::npos ? std::string() : fileName.substr(slash + 1), strict,
                   globalPhase);
}

// Runs one file against a backend for the shot shotIndex. The settings and data file are stored
// only when a backend is given. Without a backend, CurrentRunSettings ignores run_settings anyway.
// Strict checking is always off on this path.
std::unique_ptr<QuantumCircuit> OpenQASM::LoadFileForRun(std::shared_ptr<MidCircuitRunner> backend,
                                                         RunSettings settings, const std::string& fileName,
                                                         const std::string& includePathArgument,
                                                         const std::string& /*includeInputDirectory*/,
                                                         const std::string& dataFile, double globalPhase,
                                                         uint64_t shotIndex) {
  runBackend = std::move(backend);
  runShotIndex = shotIndex;
  if (runBackend) {
    run_settings = std::move(settings);
    runDataFile = dataFile;
  }
  // The destructor runs on both a return and an exception. It detaches the backend and zeroes the
  // shot index, so a later RunProgramText or RunProgramFile does not execute on a stale backend.
  struct EndOfRun {
    OpenQASM& reader;
    ~EndOfRun() {
      reader.runBackend.reset();
      reader.runShotIndex = 0;
    }
  } endOfRun{*this};
  return RunProgramFile(fileName, includePathArgument, false, globalPhase);
}

// Runs five steps in order: the pre-scan, the circuit built from the global registers, a rewind,
// the statement pass, and, with a backend, an immediate execution. Every exit through an exception
// or a normal return closes the include files first.
std::unique_ptr<QuantumCircuit> OpenQASM::RunPasses(bool fromFile, const std::string& circuitName, bool strict,
                                                    double globalPhase) {
  bool scanned = false;
  // Interrupts and range errors propagate unchanged. Any other exception is rethrown when it was
  // already reported. Otherwise it becomes an error code: bad_alloc gives insufficient memory, and
  // anything else gives invalid instruction, but only when no code is set yet.
  try {
    scanned = PrescanProgram();
  } catch (const QASMInterrupt&) {
    CloseIncludeFiles();
    throw;
  } catch (const std::range_error&) {
    CloseIncludeFiles();
    throw;  // register totals beyond the bounds are a ValueError
  } catch (const std::exception& error) {
    if (!lastErrorText.empty()) throw;  // reported already (an include)
    if (errorCode == 0) errorCode = dynamic_cast<const std::bad_alloc*>(&error) ? kInsufficientMemory : kInvalidInstruction;
  }
  // A pass that met an over-long line or a byte that is not UTF-8 saw a false
  // end of input, whatever it made of it.
  if (source_line_too_long || source_not_utf8) {
    // When both flags are set, the over-long line wins and is reported as insufficient memory.
    errorCode = source_line_too_long ? kInsufficientMemory : kNotOpenQasm3Compliant;
    errorTokenLength = 0;
    MoveToSourceFault();
    scanned = false;
  }
  if (!scanned) {
    // A source without any statement ends the pre-scan with no code of its own.
    if (errorCode == 0) errorCode = kUnexpectedEndOfFile;
    ReportRunError(fromFile, true);
  }

  // Read once, so the reserved register size and the asynchronous flag come from the same
  // settings.
  const RunSettings settings = CurrentRunSettings();
  // The strict warning's code does not survive, because errorCode is zeroed before the statement
  // pass.
  if (strict && !defaultIncludeSeen) {
    errorCode = kDefaultIncludeFileExpected;
    sourceReader->ReportWarning(kDefaultIncludeFileExpected);
  }
  QASMScope& global = scopes.front();
  int64_t declaredQubits = 0;
  for (const QubitRegisterEntry& entry : global.qubitRegisters) declaredQubits += entry.size;
  if (global.qubitRegisters.empty()) {
    errorCode = kQuantumRegisterExpected;
    sourceReader->ReportWarning(kQuantumRegisterExpected);
  }
  // A program with no register or with only empty registers gets a "$RESERVED" register of
  // settings.qubit_count qubits, so the circuit still has qubits. With no register at all, both
  // warnings are issued.
  if (declaredQubits == 0) {
    errorCode = kAtLeastOneQubitExpected;
    sourceReader->ReportWarning(kAtLeastOneQubitExpected);
    QubitRegisterEntry reserved;
    reserved.name = "$RESERVED";
    reserved.size = settings.qubit_count;
    reserved.quantumRegister = std::make_shared<QuantumRegister>(static_cast<int32_t>(settings.qubit_count), "$RESERVED");
    global.qubitRegisters.Add(std::move(reserved));
  }
  std::vector<QuantumRegisterPtr> quantum;
  std::vector<ClassicalRegisterPtr> classical;
  // Entries without a register object are skipped. Classical registers come only from global Bit
  // variables that own one, in the order the variable list gives.
  for (const QubitRegisterEntry& entry : global.qubitRegisters) {
    if (entry.quantumRegister) quantum.push_back(entry.quantumRegister);
  }
  for (const auto& variable : global.variables) {
    if (variable->dataType == QASMDataType::Bit && variable->classicalRegister) {
      classical.push_back(variable->classicalRegister);
    }
  }
  std::unique_ptr<QuantumCircuit> circuit;
  // A failed construction closes the include files and lets the exception through unchanged.
  try {
    circuit = std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{},
                                               std::move(classical), circuitName, globalPhase);
  } catch (...) {
    CloseIncludeFiles();
    throw;
  }
  circuit->asynchronous_run = !settings.sync;

  // The statement pass rereads the source from the start with an empty global variable list, while
  // the qubit registers found by the pre-scan stay.
  RewindSource();
  ClearScopeVariables();
  // The codes of the warnings and of a pre-scan const that failed are not this pass's.
  errorCode = 0;
  bool executed = false;
  // Handled like the pre-scan, except that an interrupt also drops the circuit. Errors other than
  // bad_alloc keep whatever code the pass set, and invalid instruction fills in a zero code below.
  try {
    executed = ExecuteStatements(*circuit);
  } catch (const QASMInterrupt&) {
    circuit.reset();  // an interrupted load keeps nothing
    CloseIncludeFiles();
    throw;
  } catch (const std::exception& error) {
    if (!lastErrorText.empty()) throw;  // reported already (an include)
    if (dynamic_cast<const std::bad_alloc*>(&error)) errorCode = kInsufficientMemory;
    executed = false;
  }
  // Repeats the pre-scan's check: either flag means the pass stopped at a false end of input.
  // Zeroing errorTokenLength keeps the file report's column from being shifted back by a token.
  if (source_line_too_long || source_not_utf8) {
    errorCode = source_line_too_long ? kInsufficientMemory : kNotOpenQasm3Compliant;
    errorTokenLength = 0;
    MoveToSourceFault();
    executed = false;
  }
  if (!executed) {
    circuit.reset();  // no partly built circuit survives
    if (errorCode == 0) errorCode = kInvalidInstruction;
    ReportRunError(fromFile, false);
  }
  // With a backend the circuit is executed now and its bits are stored. bad_alloc and interrupts
  // propagate. Any other failure is reported with the exception's text as its cause.
  if (runBackend) {
    std::string bits;
    try {
      bits = ExecuteCircuitNow(*circuit);
    } catch (const QASMInterrupt&) {
      circuit.reset();
      CloseIncludeFiles();
      throw;
    } catch (const std::bad_alloc&) {
      circuit.reset();
      CloseIncludeFiles();
      throw;  // MemoryError, as for a circuit run
    } catch (const std::exception& error) {
      circuit.reset();
      ReportExecutionError(fromFile, error.what());
    }
    StoreMeasurement(*circuit, bits);
  }
  CloseIncludeFiles();
  return circuit;
}

// Appends the missing name only for an unprovided input, for example ` Missing input: "theta".`.
// The name comes from BindProgramInput.
std::string OpenQASM::ErrorMessageText() const {
  std::string text(QASMErrorMessage(errorCode));
  if (errorCode == kInputNotProvided) text += " Missing input: \"" + missing_input + "\".";
  return text;
}

// Builds one of three report forms. The text entry gives the coded form and names the file only
// when the reader reads one. A file during the pre-scan gives an uncoded form. A file during the
// statement pass gives the column moved back to the token's start. Lines are shown one-based, as
// state.line + 1.
void OpenQASM::ReportRunError(bool fromFile, bool prescan) {
  // Without a source reader, a default read state and an empty file name are used.
  const QASMReadState state = sourceReader ? sourceReader->State() : QASMReadState{};
  const bool readsFile = sourceReader && sourceReader->readsFile;
  const std::string file = sourceReader ? sourceReader->fileName : std::string();
  const std::string code = std::to_string(errorCode);
  const std::string message = ErrorMessageText();
  const std::string line = std::to_string(state.line + 1);
  std::string report;
  if (!fromFile) {
    report = "Error E" + code + ": " + message + " Found in line: " + line + " at character position " +
             std::to_string(state.column) + (readsFile ? " in the file " + file + "\n" : " in the code.\n");
  } else if (prescan) {
    report = "Error: " + message + " Found in line " + line + " at character position " +
             std::to_string(state.column) + " in the file " + file + "\n";
  } else {
    // Column 12 with a 5-character token shows 7. When the token is longer than the column, the
    // column is shown unchanged rather than wrapping below zero.
    const uint64_t shown = state.column >= errorTokenLength ? state.column - errorTokenLength : state.column;
    report = "Error E" + code + ": " + message + " in line: " + line + " at character position: " +
             std::to_string(shown) + " in the file " + file + "\n";
  }
  // The exception gives one form whichever entry read the source, at the caret's column.
  const auto head = [&](uint64_t caretColumn) {
    return "Error E" + code + ": " + message + " Found in line: " + line + " at character position " +
           std::to_string(caretColumn) + (readsFile ? " in the file " + file : " in the code.") + "\n";
  };
  ReportSourceError(std::move(report), true, state.column, head);
}

// Takes its position from the reader's fileState rather than State(). A zero code gives the
// generic "Unable to execute the circuit" text, with the "Error: " prefix only for program text.
// Any other code gives a coded report at character position 0. The exception's cause goes with
// each report.
void OpenQASM::ReportExecutionError(bool fromFile, const std::string& cause) {
  const QASMReadState state = sourceReader ? sourceReader->fileState : QASMReadState{};
  const std::string file = sourceReader ? sourceReader->fileName : std::string();
  if (errorCode == 0) {
    ReportSourceError(fromFile ? "Unable to execute the circuit.\n" : "Error: Unable to execute the circuit.\n",
                      true, state.column, {}, cause);
  }
  ReportSourceError("Error E" + std::to_string(errorCode) + ": " + ErrorMessageText() +
                        " Found in line: " + std::to_string(state.line + 1) + " at character position: 0 in the file " +
                        file + "\n",
                    true, state.column, {}, cause);
}

}  // namespace zentrix
