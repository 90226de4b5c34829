#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "backend/engine_factory.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

class CoreEngine;
class QuantumCircuit;
class Result;
struct MeasurementDataFile;

// The two steps of executing a prepared run on the run's thread, between
// making the job and result and marking the job done.

// The record a run works on, with the run's hold on its use lock.
struct RunEngine {
  std::shared_ptr<CoreEngine> record;
  std::unique_lock<std::mutex> hold;
};

// The engine record a run works on, locked for the run: a circuit restored
// from a state file keeps its own record (which takes the run's snapshot once
// the run holds it, so runs of one restored circuit take turns); any other
// circuit gets a new one from the engine factory. The factory's exceptions
// pass through: the job then fails and its result gets no record.
RunEngine EngineRecordForRun(QuantumCircuit& circuit, const RunSettings& snapshot);

// Runs the shots (RunShots), stamps the result's start and end times, releases
// the run's hold on the record, hands the record to the result (and so to the
// circuit) and marks the result succeeded. A failure of the shots releases the
// hold, passes through and leaves the result unfinished, without the record.
void RunShotsIntoResult(RunEngine& engine, QuantumCircuit& circuit, uint64_t shots, Result& result,
                        MeasurementDataFile* file, const EngineMaker& makeWorkerEngine = MakeEngine);

}  // namespace zentrix
