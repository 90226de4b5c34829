// The executor's quantum side in a program run: the program's gates go
// straight onto the shot's circuit, and a measured value is known at once,
// by running the instructions appended since the last run on the circuit's
// engine (through the backend's MidCircuitRunner) and reading the bits.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/run_settings.hpp"
#include "qasm/execution/call_instruction_cache.hpp"
#include "qasm/execution/circuit_builder.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/mid_circuit_runner.hpp"

namespace zentrix {
class QuantumCircuit;
}

namespace zentrix::qasm_execution {

// Where a shot runs: the runner, the run's settings (the runner adjusts its
// copy), the measurement data file and the shot's index; with a cache, the
// instructions of the thread's earlier shots, for calls made again.
struct ShotPlace {
  MidCircuitRunner& runner;
  RunSettings settings;
  const std::string& data_file;
  uint64_t shot = 0;
  CallInstructionCache* cache = nullptr;
};

class MidCircuitSide {
 public:
  // circuit holds the program's qubits and one bit per qubit: a measured
  // qubit k is read from bit k.
  MidCircuitSide(std::unique_ptr<QuantumCircuit> circuit, ShotPlace place);
  ~MidCircuitSide();
  MidCircuitSide(const MidCircuitSide&) = delete;
  MidCircuitSide& operator=(const MidCircuitSide&) = delete;

  // Points the options' gate and measure hooks at this side, which must
  // outlive the run.
  void Attach(ExecutionOptions& options);
  // The program's tree is held while the run builds: its bytes are spent from the budget first.
  void HoldTree(const qasm_syntax::SyntaxTree& tree) { program_bytes_ += tree.held_bytes; }
  Checked<bool> ApplyGate(const GateApplication& application);
  // The measured bits, bit i for qubits[i]: a bit, or bit[n] for several.
  Checked<qasm::ClassicalValue> Measure(std::span<const int64_t> qubits, SourceSpan span);
  // Runs what was appended since the last run; the outcome of the shot so far.
  const MidCircuitRunOutcome& RunRest();
  // The shot's circuit; with a cache, its instructions go back to the cache.
  std::unique_ptr<QuantumCircuit> TakeCircuit();

 private:
  // Moves the instructions made for an equal call before onto the circuit,
  // counted against the shot's bounds as their making was; false when none
  // wait or they would pass a bound (the call is then made, and refused).
  bool TakeMade(const CallInstructionCache::Call& call);

  std::unique_ptr<QuantumCircuit> circuit_;
  ShotPlace place_;
  // A shot's circuit is held to the byte budget of a load of the same program.
  uint64_t gate_applications_ = 0;
  uint64_t program_bytes_ = 0;
  std::function<bool()> interrupt_check_;
  GateCallHook hook_;
  std::vector<int64_t> pending_;
  CircuitBuilder builder_;
  uint64_t executed_ = 0;
  bool ran_ = false;
  MidCircuitRunOutcome last_;
};

}  // namespace zentrix::qasm_execution
