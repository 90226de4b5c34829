// mcr1 and mcu3.
#include "circuit/gate_method_frame.hpp"
#include "transforms/multi_controlled_synthesis.hpp"
#include "transforms/multi_qubit_gate_frame.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

// The first message is shared by every overload; the target-in-list text differs between overloads
// and is passed with each call.
constexpr const char* kEmptyList = "The control qubit list is empty.";

// Runs the syntheses in order until one reports a nonzero status.
template <class... Syntheses>
int32_t InOrder(Syntheses&&... syntheses) {
  // The comma fold calls the syntheses left to right, and the conditional skips each one once
  // status is nonzero, so the first failing status is returned. Example: statuses 0 then 3 return
  // 3 without calling the third; if all return 0, the result is 0.
  int32_t status = 0;
  ((status = status == 0 ? syntheses() : status), ...);
  return status;
}

// Checks the controls, pushes one composite block on the controls then the target onto the
// circuit's own instruction list, and names it as a gate object. fill writes the block's values or
// names and its nested body and returns a status. A nonzero status from the append goes to
// ThrowOnStatus with kMultiControlError before any gate object is made.
template <class GateClass, class Fill>
std::unique_ptr<GateClass> MultiControlledBlockGate(QuantumCircuit& circuit, const std::vector<int64_t>& control_qubits,
                                                    uint64_t target_qubit, const std::string& label,
                                                    const ControlListMessages& messages, const char* default_label,
                                                    std::vector<std::string> texts, bool parameterized, Fill&& fill) {
  const std::vector<int64_t> controls = CheckedControls(circuit, control_qubits, target_qubit, messages);
  ThrowOnStatus(AppendCompositeBlock(circuit, circuit.instruction_list, label, default_label,
                                     ControlsThenTarget(controls, target_qubit), static_cast<int64_t>(controls.size()),
                                     [&](Instruction& block) { return fill(block, controls); }),
                kMultiControlError);
  // The gate spans every control plus the target, hence controls.size() + 1 qubits.
  return GateNamingLastInstruction<GateClass>(circuit, label, static_cast<int32_t>(controls.size() + 1),
                                              std::move(texts), parameterized);
}

}  // namespace

// The unnamed bool is accepted and ignored. The block keeps lambda as its one value, and its body
// is the cu1 synthesis over all the controls with lambda as the angle.
std::unique_ptr<MCR1Gate> mcr1(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool, const std::string& label) {
  return MultiControlledBlockGate<MCR1Gate>(
      circuit, control_qubits, target_qubit, label, {kEmptyList, "Target qubit is found in the control qubit list."},
      "mcr1", AngleTexts({lambda}), false, [&](Instruction& block, const std::vector<int64_t>& controls) {
        block.params = {lambda};
        return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCu1, {}, block.nested, lambda, label);
      });
}

// Works like the number form, but the block records lambda's name, and the synthesis takes the
// parameter and its name in place of a value.
std::unique_ptr<MCR1Gate> mcr1(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit, bool,
                               const std::string& label) {
  return MultiControlledBlockGate<MCR1Gate>(
      circuit, control_qubits, target_qubit, label,
      {kEmptyList, "The target qubit is found in the control qubit list."}, "mcr1", ParameterNames(lambda), true,
      [&](Instruction& block, const std::vector<int64_t>& controls) {
        block.param_names = {lambda.name};
        return SynthesizeMultiControlled(circuit, lambda, controls, target_qubit, GateCu1, {lambda.name}, {},
                                         block.nested, label);
      });
}

// With one control the single cu(theta, phi, lambda, 0) step. With more, three
// walks in time order, since U3(theta, phi, lambda) = P(phi) RY(theta) P(lambda)
// and each factor controlled on all the controls is a walk of its own.
std::unique_ptr<MCU3Gate> mcu3(QuantumCircuit& circuit, double theta, double phi, double lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit, bool,
                               const std::string& label) {
  return MultiControlledBlockGate<MCU3Gate>(
      circuit, control_qubits, target_qubit, label,
      {kEmptyList, "The target qubit is found in the control qubit list."}, "mcu3", AngleTexts({theta, phi, lambda}),
      false, [&](Instruction& block, const std::vector<int64_t>& controls) {
        // With several controls the three walks append to the same body one after another, and
        // InOrder stops at the first one that fails.
        block.params = {theta, phi, lambda};
        InstructionList& body = block.nested;
        if (controls.size() == 1) {
          return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCu, {phi, lambda, 0.0}, body, theta,
                                           label);
        }
        // lambda's phase comes first and phi's comes last; the middle cu step has its other angles
        // all 0 and takes theta as the angle.
        return InOrder(
            [&] { return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCp, {}, body, lambda, label); },
            [&] {
              return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCu, {0.0, 0.0, 0.0}, body, theta,
                                               label);
            },
            [&] { return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCp, {}, body, phi, label); });
      });
}

// The block's fourth name is the gamma of the cu steps: "0", a name that binds to 0.
std::unique_ptr<MCU3Gate> mcu3(QuantumCircuit& circuit, const Parameter& theta, const Parameter& phi,
                               const Parameter& lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool, const std::string& label) {
  // The named form of the three-angle gate, with the same split between one control and several as
  // the number form.
  return MultiControlledBlockGate<MCU3Gate>(
      circuit, control_qubits, target_qubit, label,
      {kEmptyList, "The target qubit is found in the control qubits list."}, "mcu3", ParameterNames(theta, phi, lambda),
      true, [&](Instruction& block, const std::vector<int64_t>& controls) {
        // All four names go to the single cu step when there is one control; with more controls,
        // each walk receives only its own angle's name.
        block.param_names = {theta.name, phi.name, lambda.name, "0"};
        InstructionList& body = block.nested;
        if (controls.size() == 1) {
          return SynthesizeMultiControlled(circuit, theta, controls, target_qubit, GateCu, block.param_names, {}, body,
                                           label);
        }
        return InOrder(
            [&] {
              return SynthesizeMultiControlled(circuit, lambda, controls, target_qubit, GateCp, {lambda.name}, {}, body,
                                               label);
            },
            [&] {
              return SynthesizeMultiControlled(circuit, theta, controls, target_qubit, GateCu, {theta.name},
                                               {0.0, 0.0, 0.0}, body, label);
            },
            [&] {
              return SynthesizeMultiControlled(circuit, phi, controls, target_qubit, GateCp, {phi.name}, {}, body,
                                               label);
            });
      });
}

}  // namespace zentrix
