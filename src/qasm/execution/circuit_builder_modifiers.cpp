// Gate modifiers. The direct forms (ch, cp, ..., ccx, c3x, repetitions, the
// inverse word) serve where they reach; any other prefix builds the gate (its
// inverse, its power) on a scratch circuit and moves the controlled form of
// what it appended onto the call's qubits, one broadcast position at a time.
#include <cmath>
#include <complex>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/execution/circuit_builder.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm_common.hpp"
#include "transforms/controlled_circuit.hpp"

namespace zentrix {

namespace circuit_builder_modifiers {

using namespace qasm_code;

using qasm_execution::ModifierTotals;
using qasm_syntax::ModifierKind;

// x under two, three and four controls.
constexpr std::string_view kMultiControlledX[] = {"ccx", "c3x", "c4x"};

// Whether the direct forms apply a prefix: one kind of modifier, and under
// controls a gate with a controlled word (x under up to four).
bool DirectFormsReach(const ResolvedGateCall& call, const ModifierTotals& totals) {
  if (totals.KindsWritten() > 1) return false;
  if (totals.controls == 0) return true;
  if (totals.controls == 1) return ControlledGateWord(*call.word) != nullptr;
  return call.word->gate == GateX && totals.control_modifiers == call.modifiers.size();
}

// The language's reading of a prefix that the direct forms do not reach: the
// controls take the first operands and the gate the rest. Anything else keeps
// the direct forms' refusals.
bool NeedsModifiedBody(const ResolvedGateCall& call, const ModifierTotals& totals, size_t targetQubits) {
  if (DirectFormsReach(call, totals)) return false;
  if (totals.controls > 4 || targetQubits == 0) return false;
  return call.operand_sizes.size() == totals.controls + targetQubits;
}

// A scratch circuit of `qubits` qubits and one classical bit (so that its
// controlled form needs no classical-bits notice).
std::unique_ptr<QuantumCircuit> ScratchCircuit(size_t qubits) {
  std::vector<QuantumRegisterPtr> quantum{
      std::make_shared<QuantumRegister>(static_cast<int32_t>(qubits), QASMCommon::kReaderQubitsName)};
  std::vector<ClassicalRegisterPtr> classical{std::make_shared<ClassicalRegister>(1, QASMCommon::kReaderBitsName)};
  return std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{}, std::move(classical),
                                          "modified_gate", 0.0);
}

void MarkUsed(QuantumCircuit& circuit, const InstructionList& list) {
  for (const InstructionPtr& instruction : list) {
    for (int64_t q : instruction->qubits) circuit.qubit_used[static_cast<size_t>(q)] = 1;
  }
}

// m = E(alpha) rz(beta) ry(gamma) rz(delta), appended as the three rotations
// (rz(delta) first) with alpha added to the circuit's phase.
void AppendAsRotations(QuantumCircuit& circuit, const ComplexMatrixDouble& m, uint64_t qubit) {
  const double alpha = std::arg(m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / 2;
  const std::complex<double> unphased = std::polar(1.0, -alpha);
  const std::complex<double> v00 = m(0, 0) * unphased;
  const std::complex<double> v10 = m(1, 0) * unphased;
  const std::complex<double> v11 = m(1, 1) * unphased;
  const double gamma = 2 * std::atan2(std::abs(v10), std::abs(v00));
  constexpr double kSmall = 1e-12;
  const double sum = std::abs(v00) > kSmall ? 2 * std::arg(v11) : 0.0;           // beta + delta
  const double difference = std::abs(v10) > kSmall ? 2 * std::arg(v10) : 0.0;   // beta - delta
  circuit.rz((sum - difference) / 2, qubit);
  circuit.ry(gamma, qubit);
  circuit.rz((sum + difference) / 2, qubit);
  circuit.global_phase += alpha;
}

// The instructions of `list` with every one-qubit gate as rotations, which take
// any number of controls; other gates are copied as they are.
void CopyAsRotations(const InstructionList& list, QuantumCircuit& target) {
  for (const InstructionPtr& instruction : list) {
    if (instruction->IsComposite()) {
      CopyAsRotations(instruction->nested, target);
      target.global_phase += instruction->global_phase;
    } else if (instruction->qubits.size() == 1 && instruction->matrix.rows() == 2) {
      AppendAsRotations(target, instruction->matrix, static_cast<uint64_t>(instruction->qubits.front()));
    } else {
      InstructionList copy;
      copy.push_back(std::make_shared<Instruction>(*instruction));
      MarkUsed(target, copy);
      target.instruction_list.splice_back(copy);
    }
  }
}

std::unique_ptr<QuantumCircuit> AsRotations(const QuantumCircuit& scratch, size_t width) {
  std::unique_ptr<QuantumCircuit> rotations = ScratchCircuit(width);
  rotations->global_phase = scratch.global_phase;
  CopyAsRotations(scratch.instruction_list, *rotations);
  return rotations;
}

// The controlled form of the scratch circuit, controls first. Tried in turn:
// its gates under all controls; their rotations under all controls; the
// rotations under one control at a time (controls are alike: negated ones are
// flipped on the caller's qubits).
std::unique_ptr<QuantumCircuit> ControlledForm(const QuantumCircuit& scratch, size_t targets, size_t controls) {
  const auto n = static_cast<int32_t>(controls);
  try {
    return ControlCircuit(scratch, n, "modified_gate", "");
  } catch (const RunTimeError&) {
  }
  std::unique_ptr<QuantumCircuit> controlled = AsRotations(scratch, targets);
  try {
    return ControlCircuit(*controlled, n, "modified_gate", "");
  } catch (const RunTimeError&) {
  }
  for (size_t added = 0; added < controls; ++added) {
    controlled = ControlCircuit(*controlled, 1, "modified_gate", "");
  }
  return controlled;
}

}  // namespace circuit_builder_modifiers

using namespace circuit_builder_modifiers;
using qasm_execution::Fail;

Made CircuitBuilder::ApplyGateModifiers(QuantumCircuit& circuit, ResolvedGateCall& call) {
  if (call.modifiers.empty()) return DispatchGuarded(circuit, call);
  const ModifierTotals totals = qasm_execution::TotalModifiers(call.modifiers);
  const size_t written = call.modifiers.size();
  if (NeedsModifiedBody(call, totals, TargetQubitCount(call))) {
    // Every modifier together: the power of an inverse or of a controlled
    // form is as many gates as a plain one.
    if (!RepeatsFit(call, totals.pow_product)) return Fail(kNumberOutOfRange, call.span);
    const ModifiedGate modified{qasm_execution::NegatedControls(call.modifiers), totals.Inverted(), totals.pow_product};
    return ApplyModifiedGate(circuit, call, modified);
  }
  if (totals.inv > 1 && totals.inv_modifiers != written) return Fail(kInvModifierNotUnique, call.span);
  if (totals.pow_sum != 0 && totals.pow_modifiers != written) return Fail(kPowModifierNotUnique, call.span);
  if (totals.controls != 0 && totals.control_modifiers != written) return Fail(kInvalidModifierSequence, call.span);
  if (totals.controls > 4) return Fail(kTooManyControlModifiers, call.span);
  if (totals.controls != 0 && call.operand_sizes.size() != totals.controls + 1) return Fail(kControlQubitMismatch, call.span);
  // pow counts multiply; U to the power 0 is the identity.
  if (totals.pow_written) return ApplyRepeated(circuit, call, totals.pow_product);
  if (totals.inv > 0) {
    call.inverse = totals.Inverted();
    return DispatchGuarded(circuit, call);
  }
  if (totals.controls == 0) return DispatchGuarded(circuit, call);
  return ApplyControlled(circuit, call, totals.controls);
}

// Refused whole, before the first application, when the repeats cannot all be held.
Made CircuitBuilder::ApplyRepeated(QuantumCircuit& circuit, const ResolvedGateCall& call, uint64_t times) {
  if (!RepeatsFit(call, times)) return Fail(kNumberOutOfRange, call.span);
  return ApplyRepeatedUnchecked(circuit, call, times);
}

bool CircuitBuilder::RepeatsFit(const ResolvedGateCall& call, uint64_t times) const {
  const uint64_t each = QASMCommon::kInstructionBytes + QASMCommon::kOperandBytes * AddressedQubits(call);
  return times <= QASMCommon::kMaxProgramElements && times <= BytesLeft() / each;
}

Made CircuitBuilder::FlipQubits(QuantumCircuit& circuit, std::vector<int64_t> qubits, qasm_syntax::SourceSpan span) {
  ResolvedGateCall x;
  x.word = FindGateWord("x");
  x.span = span;
  x.operand_sizes = {static_cast<int64_t>(qubits.size())};
  x.qubits = std::move(qubits);
  return DispatchGuarded(circuit, x);
}

Made CircuitBuilder::FlipAround(QuantumCircuit& circuit, const std::vector<int64_t>& flipped,
                                const ResolvedGateCall& gate) {
  if (!flipped.empty()) {
    if (Made made = FlipQubits(circuit, flipped, gate.span); !made) return made;
  }
  if (Made made = DispatchGuarded(circuit, gate); !made) return made;
  if (flipped.empty()) return true;
  return FlipQubits(circuit, flipped, gate.span);
}

// The direct controlled forms. Controls pair with the target position by
// position: one common size, or the X gates of negated controls would land on
// the wrong qubits.
Made CircuitBuilder::ApplyControlled(QuantumCircuit& circuit, ResolvedGateCall& call, uint64_t controls) {
  const int64_t common = call.operand_sizes.front();
  for (int64_t size : call.operand_sizes) {
    if (size != common) return Fail(kInvalidQubitCount, call.span);
  }
  const auto width = static_cast<uint64_t>(common);
  if (controls == 1) {
    const GateWord* controlled = ControlledGateWord(*call.word);
    if (controlled == nullptr) return Fail(kControlNotSupported, call.span);
    // Only the first modifier says whether the one control is negated.
    const bool negated = call.modifiers.front().kind == ModifierKind::Negctrl;
    std::vector<int64_t> flipped;
    if (negated) flipped.assign(call.qubits.begin(), call.qubits.begin() + static_cast<int64_t>(width));
    call.parameters = ControlledGateValues(*call.word, std::move(call.parameters));
    call.word = controlled;
    return FlipAround(circuit, flipped, call);
  }
  if (call.word->gate != GateX) return Fail(kControlNotSupported, call.span);
  const GateWord* controlled = FindGateWord(kMultiControlledX[controls - 2]);
  const size_t operands = call.operand_sizes.size();
  for (uint64_t p = 0; p < width; ++p) {
    std::vector<int64_t> negatedControls;
    uint64_t j = 0;
    for (const qasm_execution::WrittenModifier& modifier : call.modifiers) {
      for (int64_t c = 0; c < modifier.count; ++c, ++j) {
        if (modifier.kind == ModifierKind::Negctrl) negatedControls.push_back(call.qubits[width * j + p]);
      }
    }
    ResolvedGateCall position;
    position.word = controlled;
    position.operand_sizes.assign(operands, 1);
    for (size_t k = 0; k < operands; ++k) position.qubits.push_back(call.qubits[width * k + p]);
    position.span = call.span;
    if (Made made = FlipAround(circuit, negatedControls, position); !made) return made;
  }
  return true;
}

Made CircuitBuilder::ApplyModifiedGate(QuantumCircuit& circuit, const ResolvedGateCall& call,
                                       const ModifiedGate& modified) {
  const size_t controls = modified.negated_controls.size();
  const size_t operands = call.operand_sizes.size();
  const size_t targets = operands - controls;
  const auto width = static_cast<size_t>(call.operand_sizes.front());
  for (int64_t size : call.operand_sizes) {
    if (size != call.operand_sizes.front()) return Fail(kInvalidQubitCount, call.span);
  }
  ResolvedGateCall target;
  target.word = call.word;
  target.span = call.span;  // a refusal of the gate on its scratch circuit points at the statement
  target.parameters = call.parameters;
  target.inverse = modified.inverse;
  target.operand_sizes.assign(targets, 1);
  for (size_t q = 0; q < targets; ++q) target.qubits.push_back(static_cast<int64_t>(q));

  for (size_t p = 0; p < width; ++p) {
    const auto qubitOf = [&](size_t operand) { return call.qubits[width * operand + p]; };
    if (controls == 0) {
      ResolvedGateCall here = target;
      here.qubits.clear();
      for (size_t k = 0; k < targets; ++k) here.qubits.push_back(qubitOf(k));
      if (Made made = ApplyRepeatedUnchecked(circuit, here, modified.power); !made) return made;
      continue;
    }
    if (Made counted = CountGateApplication(call.span); !counted) return counted;
    qasm_execution::Checked<std::unique_ptr<QuantumCircuit>> scratch = ControlledScratch(target, modified, targets);
    if (!scratch) return scratch.failure();
    const std::unique_ptr<QuantumCircuit> controlled = std::move(scratch).value();
    // The controlled form numbers the controls first, then the target's qubits.
    std::vector<int64_t> qubitMap;
    for (size_t k = 0; k < operands; ++k) qubitMap.push_back(qubitOf(k));
    std::vector<int64_t> negated;
    for (size_t k = 0; k < controls; ++k) {
      if (modified.negated_controls[k]) negated.push_back(qubitOf(k));
    }
    // One qubit in two operands would give the gates a repeated qubit, which the circuit's own methods refuse.
    if (std::set<int64_t>(qubitMap.begin(), qubitMap.end()).size() != qubitMap.size()) {
      return Fail(kInstructionGenerationError, call.span);
    }
    InstructionList moved;
    try {
      CopyInstructionListMapped(controlled->instruction_list, moved, qubitMap, {});
    } catch (const RunTimeError&) {
      return Fail(kInstructionGenerationError, call.span);
    }
    if (!negated.empty()) {
      if (Made flipped = FlipQubits(circuit, negated, call.span); !flipped) return flipped;
    }
    MarkUsed(circuit, moved);
    circuit.instruction_list.splice_back(moved);
    if (!negated.empty()) {
      if (Made flipped = FlipQubits(circuit, negated, call.span); !flipped) return flipped;
    }
  }
  return true;
}

Made CircuitBuilder::ApplyRepeatedUnchecked(QuantumCircuit& circuit, const ResolvedGateCall& gate, uint64_t times) {
  for (uint64_t n = 0; n < times; ++n) {
    if (Made made = DispatchGuarded(circuit, gate); !made) return made;
  }
  return true;
}

// The gate (its inverse, its power) on a scratch circuit of its own qubits,
// then under as many controls as the call has; the refusal when the gate
// refuses it (E96 when the circuit refuses its controlled form).
qasm_execution::Checked<std::unique_ptr<QuantumCircuit>> CircuitBuilder::ControlledScratch(
    const ResolvedGateCall& target, const ModifiedGate& modified, size_t targets) {
  // The scratch circuit takes the gates themselves, never a caller's hook.
  struct HookAside {
    GateCallHook& hook;
    GateCallHook kept;
    ~HookAside() { hook = std::move(kept); }
  } hookAside{state_.gate_call_hook, std::exchange(state_.gate_call_hook, GateCallHook{})};
  try {
    std::unique_ptr<QuantumCircuit> scratch = ScratchCircuit(targets);
    for (uint64_t n = 0; n < modified.power; ++n) {
      CheckInterrupt(n);
      if (Made made = DispatchGate(*scratch, target); !made) return made.failure();
    }
    return ControlledForm(*scratch, targets, modified.negated_controls.size());
  } catch (const RunTimeError&) {
    return Fail(kControlNotSupported, target.span);
  }
}

}  // namespace zentrix
