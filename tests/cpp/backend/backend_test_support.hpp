#pragma once
// Shared set-up of the backend tests: run settings made explicitly (never the
// process-wide ones), holders over a recording engine, small circuits.
#include <memory>
#include <string>

#include "backend/core_engine.hpp"
#include "circuit/circuit_constructors.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/run_preparation.hpp"
#include "foundation/run_settings.hpp"
#include "recording_engine.hpp"

namespace zentrix::testing {

inline RunSettings BackendRunSettings(bool doublePrecision = true) {
  RunSettings settings;
  settings.backend_name = "cedar_zentrix";
  settings.double_precision = doublePrecision;
  settings.quiet = true;
  settings.omp_threads = 2;
  settings.hardware_threads = 2;
  return settings;
}

// A holder over a recording engine; `engine` points into it.
struct RecordingHolder {
  std::shared_ptr<CoreEngine> holder;
  RecordingEngine* engine;
};

inline RecordingHolder MakeRecordingHolder(size_t qubits = 3, size_t clbits = 3, bool doublePrecision = true,
                                           RunSettings settings = BackendRunSettings()) {
  auto engine = std::make_unique<RecordingEngine>(qubits, clbits);
  RecordingEngine* raw = engine.get();
  settings.double_precision = doublePrecision;
  auto holder = std::make_shared<CoreEngine>(std::move(engine), EngineKind{EngineFamily::Cpu, doublePrecision},
                                             std::move(settings));
  return {holder, raw};
}

// A circuit of q qubits and c classical bits, prepared for a run of `shots` shots.
inline std::unique_ptr<QuantumCircuit> MakeTestCircuit(uint64_t qubits, uint64_t clbits) {
  return MakeCircuitFromCounts(qubits, clbits, "test", 0.0);
}

inline void PrepareForRun(QuantumCircuit& circuit, uint64_t shots) {
  circuit.shots = shots;
  circuit.asynchronous_run = true;
  FindTerminalMeasurements(circuit);
}

}  // namespace zentrix::testing

#include "foundation/output_sink.hpp"

namespace zentrix::testing {

// Collects what is printed to the user while it lives.
class PrintCapture {
 public:
  PrintCapture() {
    Text().clear();
    InstallUserPrinter([](std::string_view text) {
      Text() += text;
      return true;
    });
  }
  ~PrintCapture() { InstallUserPrinter(nullptr); }
  static std::string& Text() {
    static std::string text;
    return text;
  }
};

// Makes the holder's runs print their progress line.
inline void MakeLoud(CoreEngine& holder) {
  RunSettings settings = holder.Settings();
  settings.quiet = false;
  holder.UseRunSettings(settings);
}

}  // namespace zentrix::testing
