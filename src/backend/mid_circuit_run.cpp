#include "backend/mid_circuit_run.hpp"

#include <algorithm>
#include <fstream>
#include <optional>

#include "backend/core_engine.hpp"
#include "backend/shot_storage.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/run_preparation.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/performance_mode.hpp"
#include "foundation/thread_counts.hpp"

namespace zentrix {

namespace {

void ApplyThreadCount(RunSettings& settings, int64_t hw) {
  uint64_t count = settings.worker_threads;
  if (hw >= 2) count = std::min<uint64_t>(count, static_cast<uint64_t>(hw - 2));
  settings.parallel_shots = count > 1;
  settings.worker_threads = std::max<uint64_t>(count, 1);
}

// The circuit's own record, or a new one it will own from now on.
std::shared_ptr<CoreEngine> EngineOf(QuantumCircuit& circuit, const RunSettings& settings,
                                     const EngineMaker& makeEngine) {
  if (auto record = std::dynamic_pointer_cast<CoreEngine>(circuit.restored_engine)) return record;
  std::shared_ptr<CoreEngine> record;
  try {
    record = MakeCoreEngine(EngineRequest::For(circuit), settings, makeEngine);
  } catch (const std::exception&) {
    throw RunTimeError("Unable to create core");
  }
  circuit.restored_engine = record;
  circuit.AttachEngine(record);
  return record;
}

// The circuit and settings of one slice of a shot: one shot, synchronous, unguided, in the
// run's performance mode, with no measurement treated as terminal.
void PrepareSlice(QuantumCircuit& circuit, RunSettings& settings, int64_t hardwareThreads) {
  ApplyThreadCount(settings, hardwareThreads);
  circuit.shots = 1;
  const PerformanceMode mode = settings.performance;
  if (static_cast<size_t>(mode) >= PerformanceModeNames.size()) {
    throw RunTimeError(
        "Invalid input for \"performance\". Try one of - \"HighestEfficiency\", \"BalancedAccuracy\", "
        "\"HighestAccuracy\", or , \"Automatic\".");
  }
  settings.guide.clear();
  settings.guide_enabled = false;
  const uint64_t threshold = settings.threshold <= 0 ? kDefaultBondCap : static_cast<uint64_t>(settings.threshold);
  SetPerformanceMode(circuit, mode, threshold);
  FindTerminalMeasurements(circuit);
  // The slice ends where the program reads a bit, and more gates and
  // measurements may follow: none of its measurements is terminal, and a later
  // one may sit anywhere along the chain, so each collapse re-splits the pairs
  // on both sides of its qubit.
  circuit.terminal_measurements = false;
  circuit.sequential_measurements = false;
  RefuseUnassignedParameters(circuit);
  settings.sync = true;
  circuit.asynchronous_run = false;
}

}  // namespace

EngineMidCircuitRunner::EngineMidCircuitRunner(EngineMaker makeEngine, int64_t hardwareThreads, bool reuseEngine,
                                               bool stampTimes)
    : make_engine_(std::move(makeEngine)),
      hardware_threads_(hardwareThreads),
      reuse_engine_(reuseEngine),
      stamp_times_(stampTimes) {}

MidCircuitRunOutcome EngineMidCircuitRunner::RunInstructions(QuantumCircuit& circuit, uint64_t first, uint64_t end,
                                                             uint64_t shotIndex, RunSettings& settings,
                                                             const std::string& dataFile) {
  PrepareSlice(circuit, settings, hardware_threads_ < 0 ? HardwareThreadCount() : hardware_threads_);

  // A later slice of the shot runs on the record its first slice set up, whose settings are these already.
  const bool continuing = first != 0 && circuit.restored_engine != nullptr;
  const EngineRequest request = EngineRequest::For(circuit);
  const bool spareFits = spare_ && !circuit.restored_engine && first == 0 &&
                         request.num_qubits == spare_request_.num_qubits &&
                         request.num_clbits == spare_request_.num_clbits &&
                         request.first_measurement == spare_request_.first_measurement &&
                         request.all_terminal == spare_request_.all_terminal;
  if (spareFits) {
    circuit.restored_engine = spare_;
    circuit.AttachEngine(spare_);
    spare_->initialized = false;  // its first run prepares the state again
  }
  std::shared_ptr<CoreEngine> record = EngineOf(circuit, settings, make_engine_);
  if (reuse_engine_ && record != spare_) {
    spare_ = record;
    spare_request_ = request;
  }
  std::unique_lock<std::mutex> hold = record->LockForUse();
  if (!continuing) record->UseRunSettings(settings);
  record->Engine().shotNumber = shotIndex;
  record->stamp_times = stamp_times_;
  record->job.reset();
  record->result.reset();

  // Only opened and closed here: the shot's line is written by the run that owns the shot.
  // A stream is made only for a named file: most runs name none, and a slice runs several times a shot.
  std::optional<std::ofstream> stream;
  if (!dataFile.empty()) stream.emplace();
  const bool fileOpen = stream && OpenMeasurementDataFile(dataFile, *stream);
  if (!fileOpen && !dataFile.empty() && !settings.quiet) PrintToUser("Error opening file.\n");
  const ShotOutcome outcome = record->RunCircuit(circuit, settings.generate_amplitude && fileOpen,
                                                 static_cast<int64_t>(first), static_cast<int64_t>(end));
  if (fileOpen) {
    try {
      stream->close();
    } catch (const std::exception& error) {
      throw RunTimeError(std::string("Error Writing to file :") + error.what());
    }
  }
  MidCircuitRunOutcome result;
  result.bits.assign(outcome.bits.rbegin(), outcome.bits.rend());
  result.amplitude = outcome.amplitude;
  return result;
}

}  // namespace zentrix
