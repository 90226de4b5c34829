#include "backend/run_execution.hpp"

#include "backend/core_engine.hpp"
#include "backend/result.hpp"
#include "backend/shot_runner.hpp"
#include "backend/shot_storage.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

std::shared_ptr<CoreEngine> EngineRecordForRun(QuantumCircuit& circuit, const RunSettings& snapshot) {
  if (circuit.restored_state) {
    if (auto record = std::dynamic_pointer_cast<CoreEngine>(circuit.LockAttachedEngine())) {
      record->UseRunSettings(snapshot);
      return record;
    }
  }
  return MakeCoreEngine(EngineRequest::For(circuit), snapshot);
}

void RunShotsIntoResult(const std::shared_ptr<CoreEngine>& record, QuantumCircuit& circuit, uint64_t shots,
                        Result& result, MeasurementDataFile* file, const EngineMaker& makeWorkerEngine) {
  ShotStorage storage(result, file);
  const std::string start = GetTimestampText();
  RunShots(*record, circuit, shots, storage, makeWorkerEngine);
  result.SetRunTimes(start, GetTimestampText());
  result.SetCoreEngine(record);
  result.MarkSucceeded();
}

}  // namespace zentrix
