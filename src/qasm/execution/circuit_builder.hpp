// The quantum side of the OpenQASM 3 front end: a resolved gate call (its
// word, modifiers, values and qubits) becomes the circuit's instructions, and
// a measurement becomes a measure instruction whose bit waits for a run. The
// builder reports a failure by the numbered code it leaves in the owner's
// error field; its caller places it at the statement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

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
};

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
    int32_t& errorCode;  // NOLINT(readability-identifier-naming)
    uint64_t& gate_applications;
    GateCallHook& gate_call_hook;
    std::vector<int64_t>& pendingMeasuredClbits;  // NOLINT(readability-identifier-naming)
  };

  CircuitBuilder(State state, Owner owner) : state_(state), owner_(std::move(owner)) {}

  // One resolved gate application becomes instructions, chosen by its kind.
  // False with the code set, or unchanged for a kind without a handler; the
  // gate methods' exceptions pass. What is appended before a failure stays.
  bool DispatchGate(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // DispatchGate counted against the budget, the gate methods' refusals
  // turned into E87 and a failure without a code of its own into E22.
  bool DispatchGuarded(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // A resolved call with its modifiers: controlled forms, repetitions, inverse.
  bool ApplyGateModifiers(QuantumCircuit& circuit, ResolvedGateCall& call);
  // A reset on every listed qubit; E22 when the circuit refuses one.
  bool ApplyReset(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // One barrier over every listed qubit; E36 when the circuit refuses it.
  bool ApplyBarrier(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  // Measures qubit into clbit, queueing the bit once as pending (E22).
  bool Measure(QuantumCircuit& circuit, int64_t qubit, int64_t clbit);
  // The one place a gate reaches the circuit: its row through AppendGateKind
  // or its method's call (the hook instead when set). False when the circuit
  // gave no gate.
  bool AppendCircuitGate(QuantumCircuit& circuit, const CircuitGate& gate, std::span<const int64_t> qubits,
                         std::span<const double> values);
  // Counts one gate record over operands qubits and spends its bytes (E23
  // past either bound).
  bool CountGateApplication(uint64_t operands = 0);
  // The qubits a call's gate word takes; 0 for a program gate or an unknown word.
  size_t TargetQubitCount(const ResolvedGateCall& call) const;

  // Sets the code and returns false.
  bool Fail(int32_t code);
  int32_t ErrorCode() const { return state_.errorCode; }
  void ClearError() { state_.errorCode = 0; }
  bool SpendBytes(uint64_t bytes) const { return !owner_.spend_bytes || owner_.spend_bytes(bytes); }
  uint64_t BytesLeft() const;
  // The qubits a gate record may address, for what its instructions hold.
  static uint64_t AddressedQubits(const ResolvedGateCall& gate);

 private:
  bool ApplyGateWord(QuantumCircuit& circuit, const GateWord& word, const ResolvedGateCall& gate);
  bool ApplyDelay(QuantumCircuit& circuit, const GateWord& word, const ResolvedGateCall& gate);
  bool ApplyGlobalPhase(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  bool ApplyMatrix(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  bool ApplyUserGate(QuantumCircuit& circuit, const ResolvedGateCall& gate);
  bool ApplyModifiedGate(QuantumCircuit& circuit, const ResolvedGateCall& call, const ModifiedGate& modified);
  bool ApplyControlled(QuantumCircuit& circuit, ResolvedGateCall& call, uint64_t controls);
  bool ApplyRepeated(QuantumCircuit& circuit, const ResolvedGateCall& call, uint64_t times);
  bool ApplyRepeatedUnchecked(QuantumCircuit& circuit, const ResolvedGateCall& gate, uint64_t times);
  // Whether times applications of the call fit the program's bounds of elements and bytes.
  bool RepeatsFit(const ResolvedGateCall& call, uint64_t times) const;
  // Asks the owner's interrupt check at every kInterruptInterval-th step of a long loop.
  void CheckInterrupt(uint64_t step) const;
  std::unique_ptr<QuantumCircuit> ControlledScratch(const ResolvedGateCall& target, const ModifiedGate& modified,
                                                    size_t targets);
  bool FlipQubits(QuantumCircuit& circuit, std::vector<int64_t> qubits);

  State state_;
  Owner owner_;
};

// A builder with state of its own and no owner, for scratch circuits and for
// making recorded gates again: no hook, no budget beyond the builder's own count.
class ScratchBuilder {
 public:
  ScratchBuilder() : builder_({error_code_, applications_, hook_, pending_}, {}) {}
  ScratchBuilder(const ScratchBuilder&) = delete;
  ScratchBuilder& operator=(const ScratchBuilder&) = delete;
  CircuitBuilder& operator*() { return builder_; }
  CircuitBuilder* operator->() { return &builder_; }

 private:
  int32_t error_code_ = 0;
  uint64_t applications_ = 0;
  GateCallHook hook_;
  std::vector<int64_t> pending_;
  CircuitBuilder builder_;
};

}  // namespace zentrix
