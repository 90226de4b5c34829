/*
 * Chooses the engine record a run works on, then runs the shots into the result.
 * EngineRecordForRun locks the record before RunShotsIntoResult uses it. RunShotsIntoResult
 * releases that hold on every path before it touches the result's mutex.
 */
#include "backend/run_execution.hpp"

#include "backend/core_engine.hpp"
#include "backend/result.hpp"
#include "backend/shot_runner.hpp"
#include "backend/shot_storage.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

RunEngine EngineRecordForRun(QuantumCircuit& circuit, const RunSettings& snapshot) {
  if (circuit.restored_state) {
    if (auto record = std::dynamic_pointer_cast<CoreEngine>(circuit.LockAttachedEngine())) {
      RunEngine engine{record, record->LockForUse()};
      // The record takes the run's settings only once this run holds its lock, so two runs of one
      // restored circuit cannot mix each other's settings.
      record->UseRunSettings(snapshot);
      record->ReturnToSavedState();
      return engine;
    }
  }
  auto record = MakeCoreEngine(EngineRequest::For(circuit), snapshot);
  return RunEngine{record, record->LockForUse()};
}

void RunShotsIntoResult(RunEngine& engine, QuantumCircuit& circuit, uint64_t shots, Result& result,
                        MeasurementDataFile* file, const EngineMaker& makeWorkerEngine) {
  ShotStorage storage(result, file);
  const std::string start = GetTimestampText();
  try {
    RunShots(*engine.record, circuit, shots, storage, makeWorkerEngine);
    // The state the result's readouts read.
    engine.record->Engine().RequireFiniteState();
  } catch (...) {
    // On failure the hold is released before rethrowing, so the record is never left locked; the
    // result gets no record and no success mark.
    if (engine.hold.owns_lock()) engine.hold.unlock();
    throw;
  }
  const std::string end = GetTimestampText();
  // Released before the result's mutex is taken: results take theirs first.
  if (engine.hold.owns_lock()) engine.hold.unlock();
  result.SetRunTimes(start, end);
  // The record is handed over before the success mark, so a reader who sees success also finds the
  // record.
  result.SetCoreEngine(engine.record);
  result.MarkSucceeded();
}

}  // namespace zentrix
