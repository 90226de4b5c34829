// Running the circuit built so far when a program needs a measurement outcome.
#include <stdexcept>

#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/program_bits.hpp"

namespace zentrix {

namespace {

constexpr char kNotABackendRun[] =
    "This circuit can't be run using the 'load' or 'loads' methods. Use 'BackendV2.run' instead.";

}  // namespace

// Runs every instruction not yet sent to the backend, then copies the outcome bits into classical
// variables. The missing-backend check comes before the try, so its runtime_error keeps code 83
// instead of becoming code 80.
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

// Only the range from executedInstructionCount to the current end is run, so successive calls
// never resend an instruction; with 10 executed and 14 listed, instructions 10 to 13 run and the
// count becomes 14.
std::string OpenQASM::ExecuteCircuitNow(QuantumCircuit& circuit) {
  if (!runBackend) {
    errorCode = 83;
    throw std::runtime_error(kNotABackendRun);
  }
  const uint64_t end = circuit.instruction_list.size();
  MidCircuitRunOutcome outcome =
      runBackend->RunInstructions(circuit, executedInstructionCount, end, runShotIndex, run_settings, runDataFile);
  lastRunBits = outcome.bits;
  lastRunAmplitude = outcome.amplitude;
  // Advanced only after RunInstructions returns; if the run throws, the count is unchanged and the
  // same range is sent again on the next call.
  executedInstructionCount = end;
  return lastRunBits;
}

void OpenQASM::StoreMeasurement(QuantumCircuit& circuit, const std::string& bits) {
  const MeasuredBitFault fault =
      CopyMeasuredBits(circuit, pendingMeasuredClbits, bits, [this](const std::string& name) -> std::optional<MeasuredBitTarget> {
        QASMVariable* variable = FindRegisterOwner(name);
        if (variable == nullptr) return std::nullopt;
        return MeasuredBitTarget{variable->dataType, variable->elementCount,
                                 [variable](uint64_t element, uint8_t bit) { variable->Storage().SetBit(element, bit); }};
      });
  switch (fault) {
    case MeasuredBitFault::None:
      break;
    case MeasuredBitFault::WrongType:
      errorCode = 42;
      throw RunTimeError("Error invalid data type.");
    case MeasuredBitFault::ElementOutside:
      errorCode = 41;
      throw RunTimeError("Error invalid array index");
    case MeasuredBitFault::BitOutside:
      errorCode = 49;
      throw RunTimeError("Inconsistent data sizes encountered.");
  }
  // Cleared only on success; each fault throws first, so the pending bits survive a failed store.
  pendingMeasuredClbits.clear();
}

}  // namespace zentrix
