#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "backend/engine_factory.hpp"
#include "qasm/mid_circuit_runner.hpp"

namespace zentrix {

class CoreEngine;

// The backend's mid-circuit run: the circuit so far executes on an engine
// record the circuit owns (made on its first run), one slice after another,
// without preparing the engine again. Every setting comes from the reader's
// snapshot, adjusted here; the process-wide settings are never read or written,
// so readers on several threads can run at once.
class EngineMidCircuitRunner : public MidCircuitRunner {
 public:
  // hardwareThreads below 0 reads the machine's. With reuseEngine, a circuit
  // that has no engine yet takes the one the runner made for an earlier
  // circuit of the same shape, prepared afresh by its first run (instruction
  // 0): the shots of one thread share one engine instead of making one each.
  // Without stampTimes the instructions' start and end times are not taken:
  // for shots whose circuits are dropped unread.
  explicit EngineMidCircuitRunner(EngineMaker makeEngine = MakeEngine, int64_t hardwareThreads = -1,
                                  bool reuseEngine = false, bool stampTimes = true);

  MidCircuitRunOutcome RunInstructions(QuantumCircuit& circuit, uint64_t first, uint64_t end, uint64_t shotIndex,
                                       RunSettings& settings, const std::string& dataFile) override;

 private:
  EngineMaker make_engine_;
  int64_t hardware_threads_;
  bool reuse_engine_;
  bool stamp_times_;
  std::shared_ptr<CoreEngine> spare_;
  EngineRequest spare_request_;  // the circuit shape spare_ was made for
};

}  // namespace zentrix
