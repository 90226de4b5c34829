// ccx, toffoli, ccz, cswap, fredkin and rccx.
#include "transforms/toffoli_family.hpp"

#include <array>
#include <numbers>

#include "foundation/exceptions.hpp"
#include "transforms/basis_sequences.hpp"
#include "transforms/multi_qubit_gate_frame.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

using enum BasisGate;
// Angle of each U1 in kRccxSteps, used with both signs.
constexpr double kQuarterPi = std::numbers::pi / 4;

// The Toffoli on operands (a, b; c) = (0, 1; 2): six cx, seven t or tdg, two h.
constexpr BasisStep kToffoliSteps[] = {
    {H, 2, 0, 0},  {Cx, 1, 2, 0},  {Tdg, 2, 0, 0}, {Cx, 0, 2, 0},  {T, 2, 0, 0},
    {Cx, 1, 2, 0}, {Tdg, 2, 0, 0}, {Cx, 0, 2, 0},  {T, 1, 0, 0},   {T, 2, 0, 0},
    {H, 2, 0, 0},  {Cx, 0, 1, 0},  {T, 0, 0, 0},   {Tdg, 1, 0, 0}, {Cx, 0, 1, 0},
};
// For ccz this is wrapped around kToffoliSteps on operand 2, turning the Toffoli's X on the target
// into Z: 1 + 15 + 1 = 17 steps, the count the header gives.
constexpr BasisStep kHadamardOnTarget[] = {{H, 2, 0, 0}};
// cswap (control, t1, t2) = cx(t2, t1) . Toffoli(control, t1; t2) . cx(t2, t1).
constexpr BasisStep kSwapTargetsCx[] = {{Cx, 2, 1, 0}};

// The relative-phase Toffoli on (c1, c2; t) = (0, 1; 2).
constexpr BasisStep kRccxSteps[] = {
    {U2ZeroPi, 2, 0, 0},    {U1, 2, 0, kQuarterPi}, {Cx, 1, 2, 0},           {U1, 2, 0, -kQuarterPi}, {Cx, 0, 2, 0},
    {U1, 2, 0, kQuarterPi}, {Cx, 1, 2, 0},          {U1, 2, 0, -kQuarterPi}, {U2ZeroPi, 2, 0, 0},
};

using StepRun = std::span<const BasisStep>;

// One block on the three operands whose body is the given runs of steps in order.
int32_t AppendThreeQubitBlock(QuantumCircuit& circuit, std::array<uint64_t, 3> operands, InstructionList& target,
                              const std::string& label, std::string_view default_label,
                              std::initializer_list<StepRun> runs) {
  const std::vector<int64_t> qubits(operands.begin(), operands.end());
  // The 0 sits where the three- and four-control blocks pass their control count of 3 or 4. The
  // block keeps the operands in argument order, so step operands 0, 1 and 2 are the first, second
  // and third argument.
  return AppendCompositeBlock(circuit, target, label, default_label, qubits, 0, [&](Instruction& block) {
    for (StepRun run : runs) {
      // All runs share one block.nested and are appended in the order given. The first nonzero
      // status stops the loop and is returned, so later runs are skipped and, per the Decompose
      // contract, no block is pushed.
      if (const int32_t status = AppendBasisSteps(circuit, run, operands, block.nested, label); status != 0)
        return status;
    }
    return 0;
  });
}

template <class GateClass>
std::unique_ptr<GateClass> ThreeQubitGate(QuantumCircuit& circuit, int32_t status, const std::string& label) {
  // A failed decomposition yields nullptr rather than an exception; ccz alone among these routes
  // its status through ThrowOnStatus instead.
  if (status != 0) return nullptr;
  return GateNamingLastInstruction<GateClass>(circuit, label, 3);
}

}  // namespace

int32_t DecomposeCcx(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t target_qubit,
                     InstructionList& target, const std::string& label) {
  return AppendThreeQubitBlock(circuit, {control1, control2, target_qubit}, target, label, "ccx", {kToffoliSteps});
}

// Two h on the target open the body; they cancel, and both are kept.
int32_t DecomposeCcz(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t target_qubit,
                     InstructionList& target, const std::string& label) {
  return AppendThreeQubitBlock(circuit, {control1, control2, target_qubit}, target, label, "ccz",
                               {kHadamardOnTarget, kToffoliSteps, kHadamardOnTarget});
}

int32_t DecomposeCswap(QuantumCircuit& circuit, uint64_t control, uint64_t target1, uint64_t target2,
                       InstructionList& target, const std::string& label) {
  // The operand order (control, target1, target2) makes kSwapTargetsCx a cx from target2 to
  // target1. The Toffoli in between uses control and target1 as controls and target2 as its
  // target: 1 + 15 + 1 = 17 steps.
  return AppendThreeQubitBlock(circuit, {control, target1, target2}, target, label, "cswap",
                               {kSwapTargetsCx, kToffoliSteps, kSwapTargetsCx});
}

std::unique_ptr<CCXGate> ccx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t target_qubit, const std::string& label) {
  // Both messages are kInvalidQubit, so a qubit outside the circuit and a repeated qubit give the
  // same error text. The check finishes before DecomposeCcx runs, so a refusal leaves
  // instruction_list unchanged.
  CheckFixedQubits(circuit, std::array{control_qubit1, control_qubit2, target_qubit}, kInvalidQubit, kInvalidQubit);
  return ThreeQubitGate<CCXGate>(
      circuit, DecomposeCcx(circuit, control_qubit1, control_qubit2, target_qubit, circuit.instruction_list, label),
      label);
}

std::unique_ptr<CCXGate> toffoli(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                 uint64_t target_qubit, const std::string& label) {
  // toffoli is ccx under another name, including its "ccx" default block name.
  return ccx(circuit, control_qubit1, control_qubit2, target_qubit, label);
}

std::unique_ptr<CCZGate> ccz(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t target_qubit, const std::string& label) {
  CheckFixedQubits(circuit, std::array{control_qubit1, control_qubit2, target_qubit}, kInvalidQubit, kInvalidQubit);
  ThrowOnStatus(DecomposeCcz(circuit, control_qubit1, control_qubit2, target_qubit, circuit.instruction_list, label),
                "Error executing CCZ gate.");
  // This is reached only when DecomposeCcz returned 0, since any other status has already thrown
  // "Error executing CCZ gate.".
  return GateNamingLastInstruction<CCZGate>(circuit, label, 3);
}

std::unique_ptr<CSWAPGate> cswap(QuantumCircuit& circuit, uint64_t control_qubit, uint64_t target_qubit1,
                                 uint64_t target_qubit2, const std::string& label) {
  CheckFixedQubits(circuit, std::array{control_qubit, target_qubit1, target_qubit2}, kInvalidQubit, kInvalidQubit);
  return ThreeQubitGate<CSWAPGate>(
      circuit, DecomposeCswap(circuit, control_qubit, target_qubit1, target_qubit2, circuit.instruction_list, label),
      label);
}

std::unique_ptr<CSWAPGate> fredkin(QuantumCircuit& circuit, uint64_t control_qubit, uint64_t target_qubit1,
                                   uint64_t target_qubit2, const std::string& label) {
  // fredkin forwards to cswap unchanged, so its default block name is "cswap".
  return cswap(circuit, control_qubit, target_qubit1, target_qubit2, label);
}

std::unique_ptr<RCCXGate> rccx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                               uint64_t target_qubit, const std::string& label) {
  CheckFixedQubits(circuit, std::array{control_qubit1, control_qubit2, target_qubit}, kInvalidQubit, kInvalidQubit);
  // rccx has no Decompose helper. Its 9-step block is built inline with the default name "Rccx"
  // and, like ccx, gives nullptr when a step fails.
  return ThreeQubitGate<RCCXGate>(circuit,
                                  AppendThreeQubitBlock(circuit, {control_qubit1, control_qubit2, target_qubit},
                                                        circuit.instruction_list, label, "Rccx", {kRccxSteps}),
                                  label);
}

}  // namespace zentrix
