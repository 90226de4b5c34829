#include "qasm/qasm_import_entry_points.hpp"

#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix {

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
    if (importer.lastErrorText.empty()) PrintToUser(std::string(error.what()) + "\n");
    throw RunTimeError("Error loading QASM2 file: ");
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
    throw RunTimeError("Error importing QASM2 file: ");
  }
}

}  // namespace zentrix
