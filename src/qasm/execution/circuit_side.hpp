// The executor's quantum side over a circuit: the built-in gates the
// executor hands on (with their modifiers, angles and operands) and its
// measurements become the circuit's instructions through the circuit
// builder, with every check and refusal the builder makes. The circuit's
// registers are the ones the program declares, known only once it has run:
// the instructions are checked and made on a working circuit while the
// program runs, and made again on the program's circuit at its end.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qasm/execution/circuit_builder.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/execution/program_executor.hpp"

namespace zentrix {
class QuantumCircuit;
}

namespace zentrix::qasm_execution {

// The builder's call of one application: the gate word of its name, its
// modifiers, values and operands (E1 for a name that is no gate word, E24 for
// a word kept for a program's gate).
Checked<ResolvedGateCall> ResolveGateCall(const GateApplication& application);

// Applies one application to circuit through builder; the code of a refusal.
Checked<bool> ApplyGateCall(QuantumCircuit& circuit, CircuitBuilder& builder, const GateApplication& application);
// The same for a resolved call, which the builder may rewrite.
Checked<bool> ApplyResolvedCall(QuantumCircuit& circuit, CircuitBuilder& builder, ResolvedGateCall& call);

// What a load holds for one resolved call beyond the builder_spent bytes the
// builder already charged for it: its record, and the instructions it appended
// that the builder did not pay for (a gate's are paid as it is made, a reset's
// or measurement's are not). A program run spends the same, so that it is
// refused where a load of the same program is.
uint64_t KeptBytes(const ResolvedGateCall& call, uint64_t appended, uint64_t builder_spent);

// The refusal of work known ahead to append `gates` gates that a load or a
// run with spent bytes of the budget cannot hold, each gate costing its
// instruction and its record at least: E3 naming the budget and the bytes the
// gates would reach; none when they fit.
std::optional<Diagnostic> GatesPastBudget(uint64_t spent, uint64_t gates, SourceSpan span);

// The refusal of a call whose kept bytes would take the program past its
// budget, spent bytes in: E3 naming the budget and the bytes reached.
Diagnostic BeyondBudget(uint64_t spent, uint64_t kept, SourceSpan span);

class CircuitSide {
 public:
  // The program's circuit starts at starting_phase: the working circuit sums
  // the program's phases onto it, as the program's circuit would.
  explicit CircuitSide(double starting_phase = 0.0);
  ~CircuitSide();
  CircuitSide(const CircuitSide&) = delete;
  CircuitSide& operator=(const CircuitSide&) = delete;

  // Points the options' gate and measurement hooks at this side, which must
  // outlive the run.
  void Attach(ExecutionOptions& options);
  // The program's tree is held while the run builds: its bytes are spent from the budget first.
  void HoldTree(const qasm_syntax::SyntaxTree& tree) { program_bytes_ += tree.held_bytes; }
  Checked<bool> ApplyGate(const GateApplication& application);
  Checked<bool> MeasureInto(std::span<const int64_t> qubits, std::span<const int64_t> clbits, SourceSpan span);

  // The program's circuit: its qubit registers (or, where it declared none,
  // reservedQubits qubits named "$RESERVED", which its $n must fit: E78),
  // its global bit registers, and every instruction made, in order.
  // It starts at the side's starting phase.
  Checked<std::unique_ptr<QuantumCircuit>> TakeCircuit(const ExecutionResult& result, const std::string& name,
                                                      int64_t reservedQubits);
  // The circuit bits measured whose values wait for a run, each once.
  const std::vector<int64_t>& PendingClbits() const { return pending_; }

 private:
  // What was made, to be made again on the program's circuit.
  struct Operation {
    ResolvedGateCall call;  // a gate call with its modifiers, or a reset's qubits
    bool reset = false;
    bool measure = false;  // call.qubits[0] into the bit measuredBit
    int64_t measured_bit = 0;
  };
  Made Make(QuantumCircuit& circuit, CircuitBuilder& builder, Operation& operation);
  // Makes the operation on the working circuit and keeps it, its bytes spent (E23 past the budget).
  Checked<bool> MakeAndKeep(Operation operation, int32_t refusal, SourceSpan span);
  bool MoveWorkingInstructions(QuantumCircuit& circuit);
  // Notes the qubits and bits of the instructions made since the working
  // circuit held `before`.
  void NoteAppended(uint64_t before);

  // The lowest and highest index the working circuit's instructions name.
  struct NamedRange {
    int64_t lowest = std::numeric_limits<int64_t>::max();
    int64_t highest = std::numeric_limits<int64_t>::min();
    void Add(int64_t index) {
      lowest = std::min(lowest, index);
      highest = std::max(highest, index);
    }
    // Every index named lies in [0, end).
    bool Within(int64_t end) const { return lowest > highest || (lowest >= 0 && highest < end); }
  };

  uint64_t gate_applications_ = 0;
  uint64_t program_bytes_ = 0;
  std::function<bool()> interrupt_check_;  // the run's, asked inside long statements
  GateCallHook hook_;
  std::vector<int64_t> pending_;
  double starting_phase_ = 0.0;
  std::unique_ptr<QuantumCircuit> working_;
  CircuitBuilder builder_;
  std::deque<Operation> made_;  // grows without moving or freeing what it holds
  NamedRange named_qubits_;
  NamedRange named_clbits_;
  bool holds_nested_ = false;  // some instruction has a body of its own: the end walks them all
};

}  // namespace zentrix::qasm_execution
