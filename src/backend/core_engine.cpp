#include "backend/core_engine.hpp"

#include "backend/gpu_engine_seam.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

CoreEngine::CoreEngine(std::unique_ptr<EngineClass> engine, EngineKind kind, RunSettings settings)
    : engine_(std::move(engine)), kind_(kind), settings_(std::move(settings)) {}

CoreEngine::~CoreEngine() = default;

void CoreEngine::SetNumClbits(size_t n) {
  const auto hold = LockForUse();
  engine_->SetNumClbits(n);
}

void CoreEngine::KeepSavedState() {
  saved_state_ = engine_->CreateSnapshot();
  saved_clbits_ = engine_->GetNumClbits();
}

void CoreEngine::ReturnToSavedState() {
  if (!saved_state_) return;
  // The snapshot carries the classical-bit count of the file; bits the circuit added since stay.
  const size_t clbits = engine_->GetNumClbits();
  engine_->SetNumClbits(saved_clbits_);
  engine_->RestoreSnapshot(*saved_state_);
  engine_->SetNumClbits(clbits);
  // The previous run's boundary backup and completion belong to that run.
  engine_->DiscardBackup();
  initialized = false;
  peakMemoryBytes = 0;
}

void CoreEngine::HandOverToCpu(const QuantumCircuit& circuit) {
  // The holder keeps the GPU engine until the CPU engine is complete. The new
  // engine takes the precision recorded for the run and the settings this shot
  // gave the GPU engine.
  const ShotEngineSettings shot{circuit.max_bond_dimension, circuit.engine_setting != 0, circuit.asynchronous_run,
                                circuit.sequential_measurements};
  auto cpuEngine = CopyGpuStateToCpu(*engine_, kind_.double_precision, settings_, shot);
  engine_ = std::move(cpuEngine);
  kind_.family = EngineFamily::Cpu;
  if (circuit.shots > 1) engine_->CreateBackup();
}

}  // namespace zentrix
