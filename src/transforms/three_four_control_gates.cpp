// rcccx, rc3x, c3sqrtx, c3x and c4x.
#include "foundation/math_constants.hpp"
#include "transforms/three_four_control_gates.hpp"

#include <array>
#include <numbers>

#include "transforms/basis_sequences.hpp"
#include "transforms/multi_qubit_gate_frame.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

using enum BasisGate;
// Passed as the second message of CheckFixedQubits in each gate here, so a qubit outside the
// circuit reports this text while a repeated qubit reports kInvalidQubit; the Toffoli family
// passes kInvalidQubit for both.
constexpr const char* kOutsideCircuit = "Invalid Parameter passed to the gate instruction.";

// Operands (a, b, c; d) = (0, 1, 2; 3) throughout.
constexpr BasisStep kC3xSteps[] = {
    {H, 3, 0, 0},        {P, 0, 0, kPi / 8},  {P, 1, 0, kPi / 8}, {P, 2, 0, kPi / 8},  {P, 3, 0, kPi / 8},
    {Cx, 0, 1, 0},       {P, 1, 0, -kPi / 8}, {Cx, 0, 1, 0},      {Cx, 1, 2, 0},       {P, 2, 0, -kPi / 8},
    {Cx, 0, 2, 0},       {P, 2, 0, kPi / 8},  {Cx, 1, 2, 0},      {P, 2, 0, -kPi / 8}, {Cx, 0, 2, 0},
    {Cx, 2, 3, 0},       {P, 3, 0, -kPi / 8}, {Cx, 1, 3, 0},      {P, 3, 0, kPi / 8},  {Cx, 2, 3, 0},
    {P, 3, 0, -kPi / 8}, {Cx, 0, 3, 0},       {P, 3, 0, kPi / 8}, {Cx, 2, 3, 0},       {P, 3, 0, -kPi / 8},
    {Cx, 1, 3, 0},       {P, 3, 0, kPi / 8},  {Cx, 2, 3, 0},      {P, 3, 0, -kPi / 8}, {Cx, 0, 3, 0},
    {H, 3, 0, 0},
};

// Seven groups h d, cu1(control, d), h d, with a cx between consecutive groups.
constexpr BasisStep kC3sqrtxSteps[] = {
    {H, 3, 0, 0}, {Cu1, 0, 3, kPi / 8},  {H, 3, 0, 0}, {Cx, 0, 1, 0},         {H, 3, 0, 0}, {Cu1, 1, 3, -kPi / 8},
    {H, 3, 0, 0}, {Cx, 0, 1, 0},         {H, 3, 0, 0}, {Cu1, 1, 3, kPi / 8},  {H, 3, 0, 0}, {Cx, 1, 2, 0},
    {H, 3, 0, 0}, {Cu1, 2, 3, -kPi / 8}, {H, 3, 0, 0}, {Cx, 0, 2, 0},         {H, 3, 0, 0}, {Cu1, 2, 3, kPi / 8},
    {H, 3, 0, 0}, {Cx, 1, 2, 0},         {H, 3, 0, 0}, {Cu1, 2, 3, -kPi / 8}, {H, 3, 0, 0}, {Cx, 0, 2, 0},
    {H, 3, 0, 0}, {Cu1, 2, 3, kPi / 8},  {H, 3, 0, 0},
};

// The relative-phase three-controlled X.
constexpr BasisStep kRcccxSteps[] = {
    {U2ZeroPi, 3, 0, 0}, {U1, 3, 0, kPi / 4},  {Cx, 2, 3, 0},        {U1, 3, 0, -kPi / 4}, {U2ZeroPi, 3, 0, 0},
    {Cx, 0, 3, 0},       {U1, 3, 0, kPi / 4},  {Cx, 1, 3, 0},        {U1, 3, 0, -kPi / 4}, {Cx, 0, 3, 0},
    {U1, 3, 0, kPi / 4}, {Cx, 1, 3, 0},        {U1, 3, 0, -kPi / 4}, {U2ZeroPi, 3, 0, 0},  {U1, 3, 0, kPi / 4},
    {Cx, 2, 3, 0},       {U1, 3, 0, -kPi / 4}, {U2ZeroPi, 3, 0, 0},
};

// c4x (a, b, c, d; e): the controlled square root of a phase flip on (d; e)
// around c3x(a, b, c; d), twice, then c3sqrtx(a, b, c; e). Operands 0..4.
constexpr BasisStep kC4xOpening[] = {{H, 4, 0, 0}, {Cu1, 3, 4, kPi / 2}, {H, 4, 0, 0}};
// This is kC4xOpening with its angle negated: the same h, cu1, h on operands 3 and 4. DecomposeC4x
// places it between the two c3x bodies that act on operand 3, and the whole body comes to 3 + 31 +
// 3 + 31 + 27 = 95 steps.
constexpr BasisStep kC4xMiddle[] = {{H, 4, 0, 0}, {Cu1, 3, 4, -kPi / 2}, {H, 4, 0, 0}};

// Any nonzero status of a step becomes the multi-control error: the bodies report by throwing.
int32_t AppendStepsOrThrow(QuantumCircuit& circuit, std::span<const BasisStep> steps,
                           std::span<const uint64_t> operands, Instruction& block, const std::string& label) {
  // Step operand i resolves to operands[i]. With operands (5, 2, 7, 0), the step {Cx, 0, 3}
  // becomes a cx from qubit 5 to qubit 0. Steps go into block.nested, not the circuit's list, and
  // a failure throws kMultiControlError, so callers inside AppendCompositeBlock never see a
  // nonzero status from here.
  ThrowOnStatus(AppendBasisSteps(circuit, steps, operands, block.nested, label), kMultiControlError);
  return 0;
}

// AppendCompositeBlock takes the block's qubits as int64_t. The order is kept, so position i of
// the block is the qubit that step operand i refers to.
template <size_t N>
std::vector<int64_t> BlockQubits(const std::array<uint64_t, N>& qubits) {
  return std::vector<int64_t>(qubits.begin(), qubits.end());
}

}  // namespace

int32_t AppendC3xBody(QuantumCircuit& circuit, uint64_t a, uint64_t b, uint64_t c, uint64_t d, Instruction& block,
                      const std::string& label) {
  // Building the array from a, b, c, d fixes operands 0 to 3. DecomposeC4x relies on this by
  // passing control4 as d, so the same 31 steps target the fourth control instead of the gate's
  // target.
  return AppendStepsOrThrow(circuit, kC3xSteps, std::array{a, b, c, d}, block, label);
}

int32_t AppendC3sqrtxBody(QuantumCircuit& circuit, uint64_t a, uint64_t b, uint64_t c, uint64_t d, Instruction& block,
                          const std::string& label) {
  return AppendStepsOrThrow(circuit, kC3sqrtxSteps, std::array{a, b, c, d}, block, label);
}

int32_t DecomposeC3x(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t control3,
                     uint64_t target_qubit, InstructionList& target, const std::string& label) {
  const std::array qubits{control1, control2, control3, target_qubit};
  // The 3 is the block's control count. The callback's status decides whether the block is pushed
  // onto target. It is always 0 here, because a failing step throws out of AppendStepsOrThrow
  // before returning.
  return AppendCompositeBlock(circuit, target, label, "c3x", BlockQubits(qubits), 3, [&](Instruction& block) {
    return AppendC3xBody(circuit, control1, control2, control3, target_qubit, block, label);
  });
}

int32_t DecomposeC4x(QuantumCircuit& circuit, uint64_t control1, uint64_t control2, uint64_t control3,
                     uint64_t control4, uint64_t target_qubit, InstructionList& target, const std::string& label) {
  const std::array qubits{control1, control2, control3, control4, target_qubit};
  // qubits holds all five operands, so the opening and middle runs resolve operand 3 to control4
  // and operand 4 to target_qubit, while the c3x bodies see only the first four.
  return AppendCompositeBlock(circuit, target, label, "c4x", BlockQubits(qubits), 4, [&](Instruction& block) {
    AppendStepsOrThrow(circuit, kC4xOpening, qubits, block, label);
    AppendC3xBody(circuit, control1, control2, control3, control4, block, label);
    AppendStepsOrThrow(circuit, kC4xMiddle, qubits, block, label);
    AppendC3xBody(circuit, control1, control2, control3, control4, block, label);
    // Only this last status is returned; the earlier calls cannot return nonzero, since they throw
    // on failure instead.
    return AppendC3sqrtxBody(circuit, control1, control2, control3, target_qubit, block, label);
  });
}

std::unique_ptr<RCCCXGate> rcccx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                 uint64_t control_qubit3, uint64_t target_qubit, const std::string& label) {
  const std::array qubits{control_qubit1, control_qubit2, control_qubit3, target_qubit};
  // Validation comes before AppendCompositeBlock, so a bad qubit throws while instruction_list is
  // still as it was.
  CheckFixedQubits(circuit, qubits, kInvalidQubit, kOutsideCircuit);
  ThrowOnStatus(AppendCompositeBlock(circuit, circuit.instruction_list, label, "rc3x", BlockQubits(qubits), 3,
                                     [&](Instruction& block) {
                                       // Unlike the c3x and c3sqrtx bodies, these steps are
                                       // appended with AppendBasisSteps directly, so a failure
                                       // comes back as a status and ThrowOnStatus turns it into
                                       // kMultiControlError. Both rcccx and rc3x produce a block
                                       // named "rc3x" when no label is given.
                                       return AppendBasisSteps(circuit, kRcccxSteps, qubits, block.nested, label);
                                     }),
                kMultiControlError);
  // The last argument follows the gate's qubit count across these functions: 3 for the Toffoli
  // family, 4 here, 5 for c4x.
  return GateNamingLastInstruction<RCCCXGate>(circuit, label, 4);
}

std::unique_ptr<RCCCXGate> rc3x(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                uint64_t control_qubit3, uint64_t target_qubit, const std::string& label) {
  // rc3x is the same operation under a second name; its checks, errors and default block name are
  // those of rcccx.
  return rcccx(circuit, control_qubit1, control_qubit2, control_qubit3, target_qubit, label);
}

std::unique_ptr<C3SQRTX> c3sqrtx(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                                 uint64_t control_qubit3, uint64_t target_qubit, const std::string& label) {
  const std::array qubits{control_qubit1, control_qubit2, control_qubit3, target_qubit};
  CheckFixedQubits(circuit, qubits, kInvalidQubit, kOutsideCircuit);
  ThrowOnStatus(AppendCompositeBlock(circuit, circuit.instruction_list, label, "c3sqrtx", BlockQubits(qubits), 3,
                                     [&](Instruction& block) {
                                       return AppendC3sqrtxBody(circuit, control_qubit1, control_qubit2, control_qubit3,
                                                                target_qubit, block, label);
                                     }),
                kMultiControlError);
  return GateNamingLastInstruction<C3SQRTX>(circuit, label, 4);
}

std::unique_ptr<MCXGate> c3x(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t control_qubit3, uint64_t target_qubit, const std::string& label) {
  // DecomposeC3x and DecomposeC4x check no qubits themselves, so this call is the only check on
  // the c3x and c4x paths, and it runs before anything is appended.
  CheckFixedQubits(circuit, std::array{control_qubit1, control_qubit2, control_qubit3, target_qubit}, kInvalidQubit,
                   kOutsideCircuit);
  ThrowOnStatus(DecomposeC3x(circuit, control_qubit1, control_qubit2, control_qubit3, target_qubit,
                             circuit.instruction_list, label),
                "Error handling multi control gate");
  return GateNamingLastInstruction<MCXGate>(circuit, label, 4);
}

std::unique_ptr<MCXGate> c4x(QuantumCircuit& circuit, uint64_t control_qubit1, uint64_t control_qubit2,
                             uint64_t control_qubit3, uint64_t control_qubit4, uint64_t target_qubit,
                             const std::string& label) {
  CheckFixedQubits(circuit, std::array{control_qubit1, control_qubit2, control_qubit3, control_qubit4, target_qubit},
                   kInvalidQubit, kOutsideCircuit);
  ThrowOnStatus(DecomposeC4x(circuit, control_qubit1, control_qubit2, control_qubit3, control_qubit4, target_qubit,
                             circuit.instruction_list, label),
                kMultiControlError);
  return GateNamingLastInstruction<MCXGate>(circuit, label, 5);
}

}  // namespace zentrix
