#pragma once
#include <cstdint>

#include "backend/engine_factory.hpp"

namespace zentrix {

class CoreEngine;
class QuantumCircuit;
class ShotStorage;

// Runs a prepared circuit (run preparation has set its shots, first-measurement
// index and flags) `shots` times on the holder's engine, stores every outcome
// in shot order and finally gives the result the holder's peak memory.
//
// Later shots resume at the first measurement or reset. Resets and unguided
// measurements that a circuit begins with leave the zero state as they find it:
// in a run of several shots that does not start from a restored state, the
// circuit's first-measurement index and flags move past them first, so that the
// gates after them run once. A run whose later shots still run the whole
// circuit says so once on standard error, with the reason.
//
// A run of more than 100 shots whose measurements all come at the end is
// spread, when the holder's settings allow parallel shots on more than one
// thread, over shot workers: the first shot runs on the holder's engine and
// leaves its backup at the measurement boundary; each worker gets an engine of
// the holder's class made by makeWorkerEngine, a copy of that backup and a
// circuit of the terminal measurements. Without a backup to share (and with
// some prefix to skip) the shots stay on the holder's engine.
//
// Failures: an exception of a shot on the holder's engine passes through. A
// worker's failure, or any failure while the workers are prepared, is written
// to standard error, every started worker is stopped and joined, everything
// the workers held is freed, and the exception passes on. Between shots (and
// while it waits for the workers) the calling thread runs its interruption
// check (CheckRunInterruption); what the check throws ends the run the same way,
// without a line on standard error.
void RunShots(CoreEngine& holder, QuantumCircuit& circuit, uint64_t shots, ShotStorage& storage,
              const EngineMaker& makeWorkerEngine = MakeEngine);

}  // namespace zentrix
