#pragma once
#include <cstdint>
#include <memory>

#include "backend/engine_factory.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

class CoreEngine;
class QuantumCircuit;
class Result;
struct MeasurementDataFile;

// The two steps of executing a prepared run on the run's thread, between
// making the job and result and marking the job done.

// The engine record a run works on: a circuit restored from a state file keeps
// its own record (which takes the run's snapshot); any other circuit gets a new
// one from the engine factory. The factory's exceptions pass through: the job
// then fails and its result gets no record.
std::shared_ptr<CoreEngine> EngineRecordForRun(QuantumCircuit& circuit, const RunSettings& snapshot);

// Runs the shots (RunShots), stamps the result's start and end times, hands the
// record to the result (and so to the circuit) and marks the result
// succeeded. A failure of the shots passes through and leaves the result
// unfinished, without the record.
void RunShotsIntoResult(const std::shared_ptr<CoreEngine>& record, QuantumCircuit& circuit, uint64_t shots,
                        Result& result, MeasurementDataFile* file, const EngineMaker& makeWorkerEngine = MakeEngine);

}  // namespace zentrix
