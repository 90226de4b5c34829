#pragma once
#include <complex>
#include <cstdint>
#include <string>

#include "foundation/run_settings.hpp"

namespace zentrix {

class QuantumCircuit;

// What one mid-circuit run gives: the classical bits (character i holds
// classical bit i) and the amplitude of the sampled outcome.
struct MidCircuitRunOutcome {
  std::string bits;
  std::complex<double> amplitude{0.0, 0.0};
};

// How an OpenQASM 3 program running inside a backend run executes the circuit
// built so far. The backend implements it; the readers only hold it, so they
// never depend on engine code.
class MidCircuitRunner {
 public:
  virtual ~MidCircuitRunner() = default;
  // Runs instructions [first, end) of circuit for shot shotIndex, continuing the
  // state left by the previous run of the same circuit. settings is the
  // reader's own snapshot (the run adjusts it); dataFile the run's measurement
  // data file (empty: none).
  virtual MidCircuitRunOutcome RunInstructions(QuantumCircuit& circuit, uint64_t first, uint64_t end,
                                               uint64_t shotIndex, RunSettings& settings,
                                               const std::string& dataFile) = 0;
};

}  // namespace zentrix
