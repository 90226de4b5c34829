// A definition named like a built-in gate is the built-in exactly when its body
// computes the built-in's matrix (exporters define rzz, ecr, ... that way); then
// calls may use the built-in's own, faster path.
#include "qasm/builtin_definition_check.hpp"

#include <cstdint>
#include <memory>
#include <numbers>
#include <random>

#include "circuit/circuit_unitary.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr size_t kMaxCheckedQubits = 8;
constexpr int kParameterTrials = 3;
constexpr double kTolerance = 1e-5;
// Instructions times matrix entries: beyond it a definition is not compared
// (its calls take the body, which is right in any case, only slower).
constexpr uint64_t kMaxDenseWork = uint64_t{1} << 26;

std::optional<ComplexMatrixDouble> ScratchUnitary(size_t qubits, const ScratchApplication& application,
                                                  const std::vector<double>& values) {
  std::vector<QuantumRegisterPtr> quantum{std::make_shared<QuantumRegister>(static_cast<int32_t>(qubits), "q")};
  QuantumCircuit scratch(std::move(quantum), {}, {}, "definition_check", 0.0);
  if (!application(scratch, values) || scratch.instruction_list.size() > kMaxComparedGates) return std::nullopt;
  const uint64_t entries = uint64_t{1} << (2 * qubits);
  if (scratch.instruction_list.size() > kMaxDenseWork / entries) return std::nullopt;
  return CircuitUnitary(scratch);
}

}  // namespace

bool DefinitionComputesBuiltin(size_t qubits, size_t parameters, const ScratchApplication& definition,
                               const ScratchApplication& builtin) {
  if (qubits == 0 || qubits > kMaxCheckedQubits) return false;
  // A fixed seed: the same program is always read the same way.
  std::mt19937_64 generator(0x5eedULL + qubits * 31 + parameters);
  std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
  const int trials = parameters == 0 ? 1 : kParameterTrials;
  // A gate method that refuses a gate on a scratch circuit leaves the two
  // uncompared: the program's own definition runs, as written. Any other
  // exception is a failure of the reader, reported as such rather than
  // deciding which gate runs.
  try {
    for (int trial = 0; trial < trials; ++trial) {
      std::vector<double> values(parameters);
      for (double& value : values) value = angle(generator);
      const auto defined = ScratchUnitary(qubits, definition, values);
      const auto expected = ScratchUnitary(qubits, builtin, values);
      if (!defined || !expected || !SameUpToGlobalPhase(*defined, *expected, kTolerance)) return false;
    }
  } catch (const RunTimeError&) {
    return false;
  } catch (const NotImplemented&) {
    return false;
  }
  return true;
}

}  // namespace zentrix
