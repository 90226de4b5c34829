#include "backend/core_engine.hpp"

#include "backend/gpu_engine_seam.hpp"

namespace zentrix {

CoreEngine::CoreEngine(std::unique_ptr<EngineClass> engine, EngineKind kind, RunSettings settings)
    : engine_(std::move(engine)), kind_(kind), settings_(std::move(settings)) {}

CoreEngine::~CoreEngine() = default;

void CoreEngine::SetNumClbits(size_t n) {
  const auto hold = LockForUse();
  engine_->SetNumClbits(n);
}

void CoreEngine::HandOverToCpu(uint64_t shots) {
  // The holder keeps the GPU engine until the CPU engine is complete.
  auto cpuEngine = CopyGpuStateToCpu(*engine_, kind_.double_precision, settings_);
  engine_ = std::move(cpuEngine);
  kind_.family = EngineFamily::Cpu;
  if (shots > 1) engine_->CreateBackup();
}

}  // namespace zentrix
