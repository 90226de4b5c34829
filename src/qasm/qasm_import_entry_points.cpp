#include "qasm/qasm_import_entry_points.hpp"

#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

namespace {

// The refusal's text followed by the importer's diagnostic, so that code which
// logs the exception keeps the reason.
RunTimeError Refusal(const std::string& text, const std::string& diagnostic) {
  const size_t end = diagnostic.find_last_not_of(" \n");
  return RunTimeError(text + (end == std::string::npos ? std::string() : diagnostic.substr(0, end + 1)));
}

}  // namespace

std::unique_ptr<QuantumCircuit> CircuitFromQasmText(const std::string& text, double global_phase) {
  qasm2 importer;
  try {
    std::unique_ptr<QuantumCircuit> circuit = importer.ImportText(text, "", "append", true);
    circuit->global_phase = global_phase;
    return circuit;
  } catch (const std::range_error&) {
    throw;  // register totals beyond the bounds stay a ValueError
  } catch (const std::exception& error) {
    // The importer prints its numbered reports; a failure it did not report (an
    // include that cannot be opened) is printed here, so that its reason is not lost.
    const bool reported = !importer.lastErrorText.empty();
    if (!reported) PrintToUser(std::string(error.what()) + "\n");
    throw Refusal("Error loading QASM2 file: ", reported ? importer.lastErrorText : error.what());
  }
}

std::unique_ptr<QuantumCircuit> CircuitFromQasmFile(const std::string& path, double global_phase) {
  qasm2 importer;
  try {
    std::unique_ptr<QuantumCircuit> circuit = importer.LoadFile(path, "", "append");
    circuit->global_phase = global_phase;
    return circuit;
  } catch (const std::range_error&) {
    throw;
  } catch (const std::exception& error) {
    PrintToUser(std::string(error.what()) + "\n");
    throw Refusal("Error importing QASM2 file: ", error.what());
  }
}

}  // namespace zentrix
