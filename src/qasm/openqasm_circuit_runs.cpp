// Running the circuit built so far when a program needs a measurement outcome.
#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm.hpp"

namespace zentrix {

namespace {

constexpr char kNotABackendRun[] =
    "This circuit can't be run using the 'load' or 'loads' methods. Use 'BackendV2.run' instead.";

}  // namespace

void OpenQASM::ExecuteCircuitSoFar(QuantumCircuit& circuit) {
  if (!runBackend) {
    errorCode = 83;
    throw std::runtime_error(kNotABackendRun);
  }
  std::string bits;
  try {
    bits = ExecuteCircuitNow(circuit);
  } catch (const std::exception&) {
    errorCode = 80;
    throw RunTimeError("Error executing the circuit.");
  }
  StoreMeasurement(circuit, bits);
}

std::string OpenQASM::ExecuteCircuitNow(QuantumCircuit& circuit) {
  if (!runBackend) {
    errorCode = 83;
    throw std::runtime_error(kNotABackendRun);
  }
  const uint64_t end = circuit.instruction_list.size();
  MidCircuitRunOutcome outcome =
      runBackend->RunInstructions(circuit, executedInstructionCount, end, runShotIndex);
  lastRunBits = outcome.bits;
  lastRunAmplitude = outcome.amplitude;
  executedInstructionCount = end;
  return lastRunBits;
}

void OpenQASM::StoreMeasurement(QuantumCircuit& circuit, const std::string& bits) {
  for (const int64_t clbit : pendingMeasuredClbits) {
    const BitLocation location = circuit.GetClbitName(clbit);
    QASMVariable* variable = FindScopedVariable(location.register_name);
    if (variable == nullptr) continue;
    if (variable->dataType != QASMDataType::Bit) {
      errorCode = 42;
      throw RunTimeError("Error invalid data type.");
    }
    if (location.index < 0 || static_cast<uint64_t>(location.index) >= variable->elementCount) {
      errorCode = 41;
      throw RunTimeError("Error invalid array index");
    }
    if (clbit < 0 || static_cast<uint64_t>(clbit) >= bits.size()) {
      errorCode = 49;
      throw RunTimeError("Inconsistent data sizes encountered.");
    }
    variable->Storage().SetBit(static_cast<uint64_t>(location.index), bits[static_cast<size_t>(clbit)] == '1' ? 1 : 0);
  }
  pendingMeasuredClbits.clear();
}

}  // namespace zentrix
