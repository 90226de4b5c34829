#include "qasm/qasm_import_entry_points.hpp"

#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/dialect_choice.hpp"
#include "qasm/execution/tree_program_bits.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/syntax/utf8_sequence.hpp"

namespace zentrix {

namespace {

// The refusal's text followed by the importer's diagnostic, so that code which
// logs the exception keeps the reason.
RunTimeError Refusal(const std::string& text, const std::string& diagnostic) {
  const size_t end = diagnostic.find_last_not_of(" \n");
  return RunTimeError(text + (end == std::string::npos ? std::string() : diagnostic.substr(0, end + 1)));
}

// The text as it is, or without its bytes beyond ASCII when they do not
// form UTF-8: an exception's text reaches Python as a str.
std::string AsExceptionText(const std::string& text) {
  if (qasm_syntax::IsUtf8(text)) return text;
  std::string kept;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) kept.push_back(c);
  }
  return kept;
}

// A failure of the OpenQASM 2 importer that it did not print: printed here, so
// that its reason is not lost, and raised after the entry point's refusal.
[[noreturn]] void RefuseUnprinted(const std::string& refusal, const std::string& reason) {
  PrintToUser(reason + "\n");
  throw Refusal(refusal, AsExceptionText(reason));
}

// Runs an OpenQASM 3 program through the tree front end (run is given the
// reader, whose options it may read, and where the program's bits go); the
// circuit keeps the reader, which holds them. The program started from the
// given phase and keeps what its gphase statements added to it.
template <class Run>
std::unique_ptr<QuantumCircuit> RunThroughTree(const std::string& refusal, Run run) {
  auto reader = std::make_shared<OpenQASM>();
  ProgramBits bits;
  std::unique_ptr<QuantumCircuit> circuit;
  try {
    circuit = run(*reader, &bits);
  } catch (const ProgramRefusal& error) {
    throw Refusal(refusal, AsExceptionText(error.printed()));
  }
  reader->tree_outcome = std::make_shared<const qasm_execution::TreeProgramOutcome>(std::move(bits));
  circuit->qasm_program = reader;
  return circuit;
}

}  // namespace

std::unique_ptr<QuantumCircuit> CircuitFromQasmText(const std::string& text, double global_phase,
                                                    const ProgramInputsReader& readInputs,
                                                    const InterruptCheck& interruptCheck) {
  if (SourceDialect(text) == qasm_syntax::Dialect::OpenQasm3) {
    return RunThroughTree("Error loading OpenQASM file: ", [&](OpenQASM&, ProgramBits* bits) {
      return RunProgramTextThroughTree(text, "", "", true, readInputs ? readInputs() : std::vector<InputParam>{},
                                       global_phase, ProcessRunSettings().Snapshot(), interruptCheck, false, bits);
    });
  }
  qasm2 importer;
  importer.interrupt_check = interruptCheck;
  try {
    std::unique_ptr<QuantumCircuit> circuit = importer.ImportText(text, "", "append", true);
    circuit->global_phase = global_phase;
    return circuit;
  } catch (const RunTimeError& error) {
    // The importer prints its numbered reports; one it did not make (an include
    // that cannot be opened) is printed here.
    if (importer.lastErrorText.empty()) RefuseUnprinted("Error loading QASM2 file: ", error.what());
    throw Refusal("Error loading QASM2 file: ", AsExceptionText(importer.lastErrorText));
  } catch (const NotImplemented& error) {
    RefuseUnprinted("Error loading QASM2 file: ", error.what());
  }
}

std::unique_ptr<QuantumCircuit> CircuitFromQasmFile(const std::string& path, double global_phase,
                                                    const ProgramFileOptionsReader& readOptions,
                                                    const InterruptCheck& interruptCheck) {
  if (FileDialect(path) == qasm_syntax::Dialect::OpenQasm3) {
    return RunThroughTree("Error importing OpenQASM 3 file: ", [&](OpenQASM& reader, ProgramBits* bits) {
      if (readOptions) readOptions(reader);
      return RunProgramFileThroughTree(path, "", true, reader.inputs, global_phase, ProcessRunSettings().Snapshot(),
                                       interruptCheck, reader.quiet, bits);
    });
  }
  qasm2 importer;
  importer.interrupt_check = interruptCheck;
  try {
    std::unique_ptr<QuantumCircuit> circuit = importer.LoadFile(path, "", "append");
    circuit->global_phase = global_phase;
    return circuit;
  } catch (const RunTimeError& error) {
    RefuseUnprinted("Error importing QASM2 file: ", error.what());  // the quiet import's report
  } catch (const NotImplemented& error) {
    RefuseUnprinted("Error importing QASM2 file: ", error.what());
  }
}

}  // namespace zentrix
