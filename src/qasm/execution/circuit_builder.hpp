// The quantum side of the OpenQASM 3 front end: a resolved gate call (its
// word, modifiers, values and qubits) becomes the circuit's instructions, and
// a measurement becomes a measure instruction whose bit waits for a run. A
// failure is the executor's diagnostic: its code, at the call's statement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "qasm/execution/checked.hpp"
#include "qasm/execution/gate_modifiers.hpp"

namespace zentrix {

class QuantumCircuit;
struct CircuitGate;
struct GateWord;

// What a modifier prefix asks of a gate in all: its controls in order (true for
// a negated one), whether it is inverted, and how many times it is applied.
struct ModifiedGate {
  std::vector<bool> negated_controls;
  bool inverse = false;
  uint64_t power = 1;
};

// One application of a built-in gate word as the builder takes it.
struct ResolvedGateCall {
  const GateWord* word = nullptr;
  std::vector<int64_t> qubits;  // every operand's qubits, operand after operand
  std::vector<int64_t> operand_sizes;
  std::vector<double> parameters;
  std::vector<qasm_execution::WrittenModifier> modifiers;  // outermost first, counts not negative
  bool inverse = false;
  qasm_syntax::SourceSpan span;  // the statement, where a refusal is placed
};

// What the builder made: true, or the refusal.
using Made = qasm_execution::Checked<bool>;

// The call of a word on a scratch circuit: qubits 0 .. qubits-1, one per
// operand, with the given values.
ResolvedGateCall ScratchGateCall(const GateWord& word, size_t qubits, const std::vector<double>& values);

// Replaces the circuit for every gate a builder appends (tests record with it).
using GateCallHook =
    std::function<bool(QuantumCircuit&, const CircuitGate&, std::span<const int64_t>, std::span<const double>)>;

class CircuitBuilder {
 public:
  // What the builder asks of its owner: the run's byte budget and its
  // interrupt check. The executor expands the program's own gates itself.
  struct Owner {
    std::function<bool(uint64_t bytes)> spend_bytes;
    std::function<uint64_t()> bytes_left;
    std::function<void()> check_interrupt;
  };

  // The state lives with the owner, which reads and resets it between runs.
  struct State {
    uint64_t& gate_applications;
    GateCallHook& gate_call_hook;
    std::vector<int64_t>& pendingMeasuredClbits;  // NOLINT(readability-identifier-naming)
  };

  CircuitBuilder(State state, Owner owner) : state_(state), owner_(std::move(owner)) {}

  // An owner whose spending is counted in spent against the program's one byte
  // budget; interrupt_check, when it holds one, is asked inside long statements.
  static Owner BudgetOwner(uint64_t& spent, const std::function<bool()>& interrupt_check);

  // One resolved gate application becomes instructions, chosen by its word
  // (E22 for a call without a word to make); the gate methods' exceptions
  // pass. What is appended before a failure stays.
  Made DispatchGate(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // DispatchGate counted against the budget, the gate methods' refusals
  // turned into E87.
  Made DispatchGuarded(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // A resolved call with its modifiers: controlled forms, repetitions, inverse.
  Made ApplyGateModifiers(QuantumCircuit& circuit, ResolvedGateCall& call);
  // A reset on every listed qubit; E22 when the circuit refuses one.
  Made ApplyReset(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // One barrier over every listed qubit; E36 when the circuit refuses it.
  Made ApplyBarrier(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // Measures qubit into clbit, queueing the bit once as pending (E22 at span).
  Made Measure(QuantumCircuit& circuit, int64_t qubit, int64_t clbit, qasm_syntax::SourceSpan span);
  // The one place a gate reaches the circuit: its row through AppendGateKind
  // or its method's call (the hook instead when set). False when the circuit
  // gave no gate.
  bool AppendCircuitGate(QuantumCircuit& circuit, const CircuitGate& gate, std::span<const int64_t> qubits,
                         std::span<const double> values);
  // Counts one gate call over operands qubits and spends its bytes (E23 at
  // span past either bound).
  Made CountGateApplication(qasm_syntax::SourceSpan span, uint64_t operands = 0);
  // The qubits a call's gate word takes; 0 for a program gate or an unknown word.
  size_t TargetQubitCount(const ResolvedGateCall& call) const;

  bool SpendBytes(uint64_t bytes) const { return !owner_.spend_bytes || owner_.spend_bytes(bytes); }
  uint64_t BytesLeft() const;
  // E3 for bytes more that would take the program past its budget, naming it.
  qasm_execution::Diagnostic BeyondBudget(qasm_syntax::SourceSpan span, uint64_t bytes) const;
  // The qubits a gate record may address, for what its instructions hold.
  static uint64_t AddressedQubits(const ResolvedGateCall& gate);

 private:
  Made ApplyGateWord(QuantumCircuit& circuit, const GateWord& word, const ResolvedGateCall& gate);
  Made ApplyDelay(QuantumCircuit& circuit, const GateWord& word, const ResolvedGateCall& gate);
  Made ApplyGlobalPhase(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  Made ApplyMatrix(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  Made ApplyUserGate(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  Made ApplyModifiedGate(QuantumCircuit& circuit, const ResolvedGateCall& call, const ModifiedGate& modified);
  Made ApplyControlled(QuantumCircuit& circuit, ResolvedGateCall& call, uint64_t controls);
  Made ApplyRepeated(QuantumCircuit& circuit, const ResolvedGateCall& call, uint64_t times);
  Made ApplyRepeatedUnchecked(QuantumCircuit& circuit, const ResolvedGateCall& gate, uint64_t times);
  // Whether times applications of the call fit the program's bounds of elements and bytes.
  bool RepeatsFit(const ResolvedGateCall& call, uint64_t times) const;
  // Asks the owner's interrupt check at every kInterruptInterval-th step of a long loop.
  void CheckInterrupt(uint64_t step) const;
  qasm_execution::Checked<std::unique_ptr<QuantumCircuit>> ControlledScratch(const ResolvedGateCall& target,
                                                                             const ModifiedGate& modified,
                                                                             size_t targets);
  Made FlipQubits(QuantumCircuit& circuit, std::vector<int64_t> qubits, qasm_syntax::SourceSpan span);
  // The gate with X on the flipped qubits (negated controls) before and after it.
  Made FlipAround(QuantumCircuit& circuit, const std::vector<int64_t>& flipped, const ResolvedGateCall& gate);

  State state_;
  Owner owner_;
};

// A builder with state of its own and no owner, for scratch circuits and for
// making recorded gates again: no hook, no budget beyond the builder's own count.
class ScratchBuilder {
 public:
  ScratchBuilder() : builder_({applications_, hook_, pending_}, {}) {}
  ScratchBuilder(const ScratchBuilder&) = delete;
  ScratchBuilder& operator=(const ScratchBuilder&) = delete;
  CircuitBuilder& operator*() { return builder_; }
  CircuitBuilder* operator->() { return &builder_; }

 private:
  uint64_t applications_ = 0;
  GateCallHook hook_;
  std::vector<int64_t> pending_;
  CircuitBuilder builder_;
};

}  // namespace zentrix
