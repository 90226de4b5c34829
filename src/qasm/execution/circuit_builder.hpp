// The quantum side of the OpenQASM 3 front end: a resolved gate record (its
// word, modifiers, values and qubits) becomes the circuit's instructions, and
// a measurement becomes a measure instruction whose bit waits for a run. The
// builder keeps no token state: a reader or the tree executor hands it
// records, and it reports a failure by the numbered code it leaves in the
// owner's error field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "qasm/gate_definition.hpp"

namespace zentrix {

class QuantumCircuit;
struct CircuitGate;
struct OpenQASMGateWord;

// Replaces the circuit for every gate a builder appends (tests record with it).
using GateCallHook =
    std::function<bool(QuantumCircuit&, const CircuitGate&, std::span<const int64_t>, std::span<const double>)>;

// Whether the exception being handled is a failed allocation (whose memory
// reserve it then releases, for the report).
bool HandlingFailedAllocation();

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
  bool DispatchGate(QuantumCircuit& circuit, const GateDefinition& gate);
  // DispatchGate counted against the budget, the gate methods' refusals
  // turned into E87 and a failure without a code of its own into E22.
  bool DispatchGuarded(QuantumCircuit& circuit, const GateDefinition& gate);
  // A resolved call with its modifiers: controlled forms, repetitions, inverse.
  bool ApplyGateModifiers(QuantumCircuit& circuit, GateDefinition& call);
  // A reset on every listed qubit; E22 when the circuit refuses one.
  bool ApplyReset(QuantumCircuit& circuit, const GateDefinition& gate);
  // One barrier over every listed qubit; E36 when the circuit refuses it.
  bool ApplyBarrier(QuantumCircuit& circuit, const GateDefinition& gate);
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
  size_t TargetQubitCount(const GateDefinition& call) const;

  // Sets the code (E3 while a failed allocation is handled) and returns false.
  bool Fail(int32_t code);
  int32_t ErrorCode() const { return state_.errorCode; }
  void ClearError() { state_.errorCode = 0; }
  bool SpendBytes(uint64_t bytes) const { return !owner_.spend_bytes || owner_.spend_bytes(bytes); }
  uint64_t BytesLeft() const;
  // The qubits a gate record may address, for what its instructions hold.
  static uint64_t AddressedQubits(const GateDefinition& gate);

 private:
  bool ApplyGateWord(QuantumCircuit& circuit, const OpenQASMGateWord& word, const GateDefinition& gate);
  bool ApplyDelay(QuantumCircuit& circuit, const OpenQASMGateWord& word, const GateDefinition& gate);
  bool ApplyGlobalPhase(QuantumCircuit& circuit, const GateDefinition& gate);
  bool ApplyMatrix(QuantumCircuit& circuit, const GateDefinition& gate);
  bool ApplyUserGate(QuantumCircuit& circuit, const GateDefinition& gate);
  bool ApplyModifiedGate(QuantumCircuit& circuit, const GateDefinition& call, const ModifiedGate& modified);
  bool ApplyControlled(QuantumCircuit& circuit, GateDefinition& call, uint64_t controls);
  bool ApplyRepeated(QuantumCircuit& circuit, const GateDefinition& call, uint64_t times);
  bool ApplyRepeatedUnchecked(QuantumCircuit& circuit, const GateDefinition& gate, uint64_t times);
  // Whether times applications of the call fit the program's bounds of elements and bytes.
  bool RepeatsFit(const GateDefinition& call, uint64_t times) const;
  // Asks the owner's interrupt check at every kInterruptInterval-th step of a long loop.
  void CheckInterrupt(uint64_t step) const;
  std::unique_ptr<QuantumCircuit> ControlledScratch(const GateDefinition& target, const ModifiedGate& modified,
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
