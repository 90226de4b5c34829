#pragma once
#include <cstddef>

namespace zentrix {

// What the circuit needs of the engine record its last run left behind. The
// backend's record derives from it and forwards to its engine, so the circuit
// layer never depends on the engine or backend layers.
class AttachedEngine {
 public:
  virtual ~AttachedEngine() = default;
  // Resizes the engine's classical bits to n (new bits 0).
  virtual void SetNumClbits(size_t n) = 0;
};

// The backend's record tying a job, its result and its engine; derives from AttachedEngine.
class CoreEngine;

}  // namespace zentrix
