// mcx, mct, mcy, mcz, mch, mcsgate and mctgate.
#include "transforms/multi_controlled_x_family.hpp"

#include <numbers>

#include "transforms/multi_controlled_synthesis.hpp"
#include "transforms/multi_qubit_gate_frame.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"
#include "transforms/three_four_control_gates.hpp"
#include "transforms/toffoli_family.hpp"

namespace zentrix {

namespace {

// Reads the n-th control as an unsigned qubit without checking it.
uint64_t Qubit(const std::vector<int64_t>& controls, size_t n) { return static_cast<uint64_t>(controls[n]); }

// A block of the other members: the synthesis of the member's kind, which for
// two or more controls is the gate controlled on all of them.
int32_t AppendMultiControlledFixedGate(QuantumCircuit& circuit, Gates kind, const char* default_label,
                                       const std::vector<int64_t>& controls, uint64_t target_qubit,
                                       InstructionList& target, const std::string& label) {
  // A single control goes straight to the synthesis, which appends the plain controlled gate with
  // no surrounding block.
  if (controls.size() == 1) {
    return SynthesizeMultiControlled(circuit, controls, target_qubit, kind, {}, target, 0.0, label);
  }
  // Two or more controls get a composite block on the controls and then the target. The synthesis
  // fills the block's nested list, so any kept description lives inside the block, and a failing
  // status drops the whole block.
  return AppendCompositeBlock(circuit, target, label, default_label, ControlsThenTarget(controls, target_qubit),
                              static_cast<int64_t>(controls.size()), [&](Instruction& block) {
                                return SynthesizeMultiControlled(circuit, controls, target_qubit, kind, {},
                                                                 block.nested, 0.0, label);
                              });
}

// Shared by mcy, mcz, mch, mcsgate and mctgate. It checks the controls, appends to the circuit's
// main list, throws kMultiControlError on a nonzero status and returns the gate for the last
// instruction.
template <class GateClass>
std::unique_ptr<GateClass> MultiControlledFixedGate(QuantumCircuit& circuit, Gates kind, const char* default_label,
                                                    const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                                                    const std::string& label) {
  // The controls come back sorted and without repeats, so num_qubits below counts each control
  // once. For example, {2, 0, 2} with target 1 gives 2 controls and 3 qubits.
  const std::vector<int64_t> controls = CheckedControls(circuit, control_qubits, target_qubit, kControlListMessages);
  ThrowOnStatus(AppendMultiControlledFixedGate(circuit, kind, default_label, controls, target_qubit,
                                               circuit.instruction_list, label),
                kMultiControlError);
  // The gate wraps the instruction just pushed, which is the block or, for one control, the plain
  // controlled gate.
  return GateNamingLastInstruction<GateClass>(circuit, label, static_cast<int32_t>(controls.size() + 1));
}

}  // namespace

int32_t AppendMultiControlledX(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                               InstructionList& target, const std::string& label) {
  // One to four controls use the fixed cx, ccx, c3x and c4x decompositions, and every other count
  // takes the block path below.
  switch (controls.size()) {
    case 1:
      return circuit.AppendCX(Qubit(controls, 0), target_qubit, target, label);
    case 2:
      return DecomposeCcx(circuit, Qubit(controls, 0), Qubit(controls, 1), target_qubit, target, label);
    case 3:
      return DecomposeC3x(circuit, Qubit(controls, 0), Qubit(controls, 1), Qubit(controls, 2), target_qubit, target,
                          label);
    case 4:
      return DecomposeC4x(circuit, Qubit(controls, 0), Qubit(controls, 1), Qubit(controls, 2), Qubit(controls, 3),
                          target_qubit, target, label);
    default:
      break;
  }
  // The body is filled in order, h, phase walk, h. A failing step stops the rest, and its status
  // drops the block.
  return AppendCompositeBlock(circuit, target, label, "mcx", ControlsThenTarget(controls, target_qubit),
                              static_cast<int64_t>(controls.size()), [&](Instruction& block) {
                                // X = H Z H, and Z controlled on all the controls is their controlled phase of pi.
                                auto h = [&] {
                                  return AppendTargetGate(circuit, controls, target_qubit, GateH, {}, block.nested,
                                                          label);
                                };
                                // Going through AppendTargetGate lets h join the body's
                                // description, along with the cu1 walk between the two h gates.
                                int32_t status = h();
                                if (status == 0) {
                                  // cu1 with theta pi gives a phase of -1 on the state where every
                                  // control and the target are one, which is Z controlled on all
                                  // the controls.
                                  status = SynthesizeMultiControlled(circuit, controls, target_qubit, GateCu1, {},
                                                                     block.nested, std::numbers::pi, label);
                                }
                                if (status == 0) status = h();
                                return status;
                              });
}

std::unique_ptr<MCXGate> mcx(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>&, const std::string&, const std::string& label) {
  // Repeated controls are merged and sorted before the construction chooses its case by count. For
  // example, {4, 4} is a single control and takes the plain cx.
  const std::vector<int64_t> controls = CheckedControls(circuit, control_qubits, target_qubit, kControlListMessages);
  ThrowOnStatus(AppendMultiControlledX(circuit, controls, target_qubit, circuit.instruction_list, label),
                kMultiControlError);
  // The qubit count is the merged controls plus the target, matching the block's qubit list.
  return GateNamingLastInstruction<MCXGate>(circuit, label, static_cast<int32_t>(controls.size() + 1));
}

std::unique_ptr<MCXGate> mct(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>& ancilla_qubits, const std::string& mode,
                             const std::string& label) {
  // mct builds exactly the mcx gate, passing every argument through.
  return mcx(circuit, control_qubits, target_qubit, ancilla_qubits, mode, label);
}

std::unique_ptr<MCYGate> mcy(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>&, const std::string&, const std::string& label) {
  // Each member passes its kind and default label. A caller's label differing from the default
  // makes MakeCompositeBlock mark the block as no library block.
  return MultiControlledFixedGate<MCYGate>(circuit, GateCy, "mcy", control_qubits, target_qubit, label);
}

std::unique_ptr<MCZGate> mcz(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>&, const std::string&, const std::string& label) {
  return MultiControlledFixedGate<MCZGate>(circuit, GateCz, "mcz", control_qubits, target_qubit, label);
}

std::unique_ptr<MCHGate> mch(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::vector<int64_t>&, const std::string&, const std::string& label) {
  return MultiControlledFixedGate<MCHGate>(circuit, GateCh, "mch", control_qubits, target_qubit, label);
}

std::unique_ptr<MCSGate> mcsgate(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits,
                                 uint64_t target_qubit, const std::vector<int64_t>&, const std::string&,
                                 const std::string& label) {
  return MultiControlledFixedGate<MCSGate>(circuit, GateCs, "mcsgate", control_qubits, target_qubit, label);
}

std::unique_ptr<MCTGate> mctgate(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits,
                                 uint64_t target_qubit, const std::vector<int64_t>&, const std::string&,
                                 const std::string& label) {
  return MultiControlledFixedGate<MCTGate>(circuit, GateCt, "mctgate", control_qubits, target_qubit, label);
}

}  // namespace zentrix
