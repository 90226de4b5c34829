#pragma once
#include <cstdint>
#include <string>

#include "backend/engine_factory.hpp"
#include "qasm/mid_circuit_runner.hpp"

namespace zentrix {

// The backend's mid-circuit run: the circuit so far executes on an engine
// record the circuit owns (made on its first run), one slice after another,
// without preparing the engine again. Every setting comes from the reader's
// snapshot, adjusted here; the process-wide settings are never read or written,
// so readers on several threads can run at once.
class EngineMidCircuitRunner : public MidCircuitRunner {
 public:
  // hardwareThreads below 0 reads the machine's.
  explicit EngineMidCircuitRunner(EngineMaker makeEngine = MakeEngine, int64_t hardwareThreads = -1);

  MidCircuitRunOutcome RunInstructions(QuantumCircuit& circuit, uint64_t first, uint64_t end, uint64_t shotIndex,
                                       RunSettings& settings, const std::string& dataFile) override;

 private:
  EngineMaker make_engine_;
  int64_t hardware_threads_;
};

}  // namespace zentrix
