// Gate modifiers in any order on any gate: the gate (its inverse, its power) is
// built on a scratch circuit and the controlled form of what it appended is
// moved onto the call's qubits, one broadcast position at a time. The reader
// takes this path only where the direct forms (ch, cp, ..., ccx, c3x) do not
// reach; see ApplyGateModifiers.
#include <cmath>
#include <complex>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "transforms/controlled_circuit.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// A scratch circuit of `qubits` qubits and one classical bit (so that its
// controlled form needs no classical-bits notice).
std::unique_ptr<QuantumCircuit> ScratchCircuit(size_t qubits) {
  std::vector<QuantumRegisterPtr> quantum{std::make_shared<QuantumRegister>(static_cast<int32_t>(qubits), "q")};
  std::vector<ClassicalRegisterPtr> classical{std::make_shared<ClassicalRegister>(1, "c")};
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
  } catch (const std::exception&) {
  }
  std::unique_ptr<QuantumCircuit> controlled = AsRotations(scratch, targets);
  try {
    return ControlCircuit(*controlled, n, "modified_gate", "");
  } catch (const std::exception&) {
  }
  for (size_t added = 0; added < controls; ++added) {
    controlled = ControlCircuit(*controlled, 1, "modified_gate", "");
  }
  return controlled;
}

}  // namespace

bool OpenQASM::ApplyModifiedGate(QuantumCircuit& circuit, const GateDefinition& call, const ModifiedGate& modified) {
  const size_t controls = modified.negatedControls.size();
  const size_t operands = call.operandSizes.size();
  const size_t targets = operands - controls;
  const auto width = static_cast<size_t>(call.operandSizes.front());
  for (int64_t size : call.operandSizes) {
    if (size != call.operandSizes.front()) return Fail(kInvalidQubitCount);
  }
  GateDefinition target;
  target.kind = call.kind;
  target.gateName = call.gateName;
  target.parameters = call.parameters;
  target.inverse = modified.inverse;
  target.operandSizes.assign(targets, 1);
  for (size_t q = 0; q < targets; ++q) target.qubits.push_back(static_cast<int64_t>(q));

  for (size_t p = 0; p < width; ++p) {
    const auto qubitOf = [&](size_t operand) { return call.qubits[width * operand + p]; };
    if (controls == 0) {
      GateDefinition here = target;
      here.qubits.clear();
      for (size_t k = 0; k < targets; ++k) here.qubits.push_back(qubitOf(k));
      for (uint64_t n = 0; n < modified.power; ++n) {
        if (!DispatchGuarded(circuit, here)) return false;
      }
      continue;
    }
    if (!CountGateApplication()) return false;
    std::unique_ptr<QuantumCircuit> controlled;
    try {
      // The scratch circuit takes the gates themselves, never a caller's hook.
      struct HookAside {
        GateCallHook& hook;
        GateCallHook kept;
        ~HookAside() { hook = std::move(kept); }
      } hookAside{gateCallHook, std::exchange(gateCallHook, GateCallHook{})};
      std::unique_ptr<QuantumCircuit> scratch = ScratchCircuit(targets);
      for (uint64_t n = 0; n < modified.power; ++n) {
        if (!DispatchGate(*scratch, target)) {
          if (errorCode == 0) Fail(kControlNotSupported);
          return false;
        }
      }
      controlled = ControlledForm(*scratch, targets, controls);
    } catch (const std::exception&) {
      return Fail(kControlNotSupported);
    }
    // The controlled form numbers the controls first, then the target's qubits.
    std::vector<int64_t> qubitMap;
    for (size_t k = 0; k < operands; ++k) qubitMap.push_back(qubitOf(k));
    std::vector<int64_t> negated;
    for (size_t k = 0; k < controls; ++k) {
      if (modified.negatedControls[k]) negated.push_back(qubitOf(k));
    }
    InstructionList moved;
    try {
      CopyInstructionListMapped(controlled->instruction_list, moved, qubitMap, {});
    } catch (const std::exception&) {
      return Fail(kInstructionGenerationError);
    }
    GateDefinition flip;
    flip.kind = TokenX;
    flip.gateName = "x";
    flip.operandSizes = {static_cast<int64_t>(negated.size())};
    flip.qubits = negated;
    if (!negated.empty() && !DispatchGuarded(circuit, flip)) return false;
    MarkUsed(circuit, moved);
    circuit.instruction_list.splice_back(moved);
    if (!negated.empty() && !DispatchGuarded(circuit, flip)) return false;
  }
  return true;
}

}  // namespace zentrix
