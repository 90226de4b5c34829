/*
 * Turns a circuit and the run's settings into the engine record a run uses. EngineRequest::For
 * gathers the circuit's sizes, first measurement, phase and terminal flag; ChooseEngineKind picks
 * the CPU or GPU family and the precision; the maker builds the engine, and MakeCoreEngine wraps
 * it in a shared record that keeps the chosen kind.
 */
#include "backend/engine_factory.hpp"

#include "backend/core_engine.hpp"
#include "backend/gpu_engine_seam.hpp"
#include "circuit/quantum_circuit.hpp"
#include "engine/cpu/cpu_core_engine.hpp"

namespace zentrix {

EngineRequest EngineRequest::For(const QuantumCircuit& circuit) {
  // The engine's qubit count includes the ancillas: 5 qubits and 2 ancillas give 7.
  return {static_cast<size_t>(circuit.num_qubits + circuit.num_ancillas), static_cast<size_t>(circuit.num_clbits),
          circuit.first_measure_index, circuit.global_phase, circuit.terminal_measurements};
}

namespace detail {

EngineKind ChooseEngineKind(const RunSettings& settings, int64_t firstMeasurement, bool allTerminal) {
  const bool cpuBackend = settings.backend_name == "cedar_zentrix" || settings.backend_name == "maple_zentrix";
  // A circuit that measures at instruction 0 with only terminal measurements goes to the CPU when
  // transfer_to_cpu is set; anything else not on a named CPU backend gets the GPU.
  const bool measurementsOnly = firstMeasurement == 0 && allTerminal && settings.transfer_to_cpu;
  // The precision always comes from the settings, for either family.
  return {cpuBackend || measurementsOnly ? EngineFamily::Cpu : EngineFamily::Gpu, settings.double_precision};
}

}  // namespace detail

std::unique_ptr<EngineClass> MakeEngine(EngineKind kind, size_t numQubits, size_t numClbits, double globalPhase,
                                        const RunSettings& settings) {
  if (kind.family == EngineFamily::Gpu) {
    return MakeGpuEngine(kind.double_precision, numQubits, numClbits, globalPhase, settings);
  }
  if (kind.double_precision) {
    return std::make_unique<CpuCoreEngine<double>>(numQubits, numClbits, globalPhase, settings);
  }
  return std::make_unique<CpuCoreEngine<float>>(numQubits, numClbits, globalPhase, settings);
}

std::shared_ptr<CoreEngine> MakeCoreEngine(const EngineRequest& request, const RunSettings& settings,
                                           const EngineMaker& makeEngine) {
  const EngineKind kind = detail::ChooseEngineKind(settings, request.first_measurement, request.all_terminal);
  // The maker is passed in, so the record holds whatever engine that maker returns for the chosen
  // kind.
  auto engine = makeEngine(kind, request.num_qubits, request.num_clbits, request.global_phase, settings);
  return std::make_shared<CoreEngine>(std::move(engine), kind, settings);
}

}  // namespace zentrix
