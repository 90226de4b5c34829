#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/engine_class.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

class CoreEngine;
class QuantumCircuit;

enum class EngineFamily { Cpu, Gpu };

// Which of the four engine classes a holder carries.
struct EngineKind {
  EngineFamily family = EngineFamily::Cpu;
  bool double_precision = false;

  bool operator==(const EngineKind&) const = default;
};

// The circuit facts the factory needs, as run preparation left them.
struct EngineRequest {
  size_t num_qubits = 0;  // qubits and ancillas
  size_t num_clbits = 0;
  int64_t first_measurement = 0;
  double global_phase = 0.0;
  bool all_terminal = false;

  static EngineRequest For(const QuantumCircuit& circuit);
};

namespace detail {

// The CPU backends always get a CPU engine. Every other name (letter case
// counts) gets the GPU engine, unless the whole circuit is terminal
// measurements and the state is to be moved to the CPU anyway. The precision
// is the snapshot's.
EngineKind ChooseEngineKind(const RunSettings& settings, int64_t firstMeasurement, bool allTerminal);

}  // namespace detail

// Makes an engine of that kind; the settings are the run's snapshot.
using EngineMaker = std::function<std::unique_ptr<EngineClass>(EngineKind kind, size_t numQubits, size_t numClbits,
                                                               double globalPhase, const RunSettings& settings)>;
std::unique_ptr<EngineClass> MakeEngine(EngineKind kind, size_t numQubits, size_t numClbits, double globalPhase,
                                        const RunSettings& settings);

// The engine factory: a holder with a new engine chosen from the run's snapshot
// (never from the process-wide settings). An engine constructor's exception
// leaves it with nothing made.
std::shared_ptr<CoreEngine> MakeCoreEngine(const EngineRequest& request, const RunSettings& settings,
                                           const EngineMaker& makeEngine = MakeEngine);

}  // namespace zentrix
