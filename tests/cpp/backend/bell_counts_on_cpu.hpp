#pragma once
// A Bell circuit measured on the CPU engine, for the tests that check CPU runs
// whatever the device leaf reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "backend/result.hpp"
#include "backend/run_execution.hpp"
#include "circuit/circuit_constructors.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/run_preparation.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

inline std::map<std::string, uint64_t> BellCountsOnCpu(uint64_t shots) {
  auto circuit = MakeCircuitFromCounts(2, 2, "bell", 0.0);
  circuit->h(0);
  circuit->cx(0, 1);
  circuit->measure(0, 0);
  circuit->measure(1, 1);
  circuit->shots = shots;
  circuit->asynchronous_run = true;
  FindTerminalMeasurements(*circuit);
  RunSettings settings = ProcessRunSettings().Snapshot();
  settings.quiet = true;
  RunEngine engine = EngineRecordForRun(*circuit, settings);
  Result result;
  result.SetCircuit(circuit.get());
  RunShotsIntoResult(engine, *circuit, shots, result, nullptr);
  return result.get_counts();
}

// Every shot of the Bell run gives 00 or 11.
inline void ExpectBellRunOnCpu(uint64_t shots) {
  uint64_t total = 0;
  for (const auto& [bits, count] : BellCountsOnCpu(shots)) {
    EXPECT_TRUE(bits == "00" || bits == "11") << bits;
    total += count;
  }
  EXPECT_EQ(total, shots);
}

}  // namespace zentrix
