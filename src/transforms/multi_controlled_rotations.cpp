// mcrx, mcry, mcrz and mcp with their decompositions.
#include "transforms/multi_controlled_rotations.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "circuit/gate_method_frame.hpp"
#include "foundation/text_formatting.hpp"
#include "transforms/multi_controlled_synthesis.hpp"
#include "transforms/multi_qubit_gate_frame.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

// pi/2, the size of the X axis's phi and lambda.
constexpr double kHalfPi = std::numbers::pi / 2;

// A rotation as a controlled U: the (theta, phi, lambda, gamma) of its one-control
// cu step with the angle's own slot left 0, and which slot takes the angle
// (theta for X and Y; lambda for the Z phase form).
struct RotationAxis {
  // The name the block gets when label does not supply one.
  const char* default_label;
  // Ordered theta, phi, lambda, gamma, as AppendCU and AppendCUParameterized take them.
  std::array<double, 4> cu_values;
  // The index into cu_values that the rotation angle replaces; 0 also marks the axes whose
  // multi-control synthesis takes the angle as theta.
  size_t angle_slot;
};

// X is cu(theta, -pi/2, pi/2, 0), the usual U form of RX.
constexpr RotationAxis kXAxis = {"mcrx", {0.0, -kHalfPi, kHalfPi, 0.0}, 0};
// Y is cu(theta, 0, 0, 0).
constexpr RotationAxis kYAxis = {"mcry", {0.0, 0.0, 0.0, 0.0}, 0};
// Z in phase form is cu(0, 0, theta, 0), a controlled phase on the target.
constexpr RotationAxis kZAxis = {"mcrz", {0.0, 0.0, 0.0, 0.0}, 2};

// phi, lambda, gamma of the steps the synthesis emits (the angle slot stays 0).
std::vector<double> StepValues(const RotationAxis& axis) {
  // Drops slot 0, so index 1 of the result is lambda. For X this gives {-pi/2, pi/2, 0}; for Y and
  // Z it gives all zeros.
  return {axis.cu_values[1], axis.cu_values[2], axis.cu_values[3]};
}

// The block always records theta as its one value, and every branch fills block.nested and returns
// the status of its append or synthesis. controls.front() is read when there is one control, so
// controls must not be empty.
int32_t DecomposeRotation(QuantumCircuit& circuit, const RotationAxis& axis, double theta,
                          const std::vector<int64_t>& controls, uint64_t target_qubit, InstructionList& target,
                          const std::string& label) {
  const int32_t status = AppendCompositeBlock(
      circuit, target, label, axis.default_label, ControlsThenTarget(controls, target_qubit),
      static_cast<int64_t>(controls.size()), [&](Instruction& block) {
        block.params = {theta};
        if (controls.size() == 1) {
          // Works on a copy, so the shared axis constant is not changed; for Z with angle theta
          // the copy becomes cu(0, 0, theta, 0).
          std::array<double, 4> v = axis.cu_values;
          v[axis.angle_slot] = theta;
          return circuit.AppendCU(static_cast<uint64_t>(controls.front()), target_qubit, block.nested, label, v[0],
                                  v[1], v[2], v[3]);
        }
        // X and Y pass their fixed phi, lambda and gamma and let the synthesis carry theta as the
        // angle.
        if (axis.angle_slot == 0) {
          return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCu, StepValues(axis), block.nested,
                                           theta, label);
        }
        // The phase form: every step carries its root of the phase in its lambda.
        std::vector<double> values = StepValues(axis);
        // Within StepValues, index angle_slot - 1 is lambda. The divisor is 2^(n-1) for n
        // controls: with 3 controls and theta = pi, each step's lambda is pi/4, and the synthesis
        // is given angle 0.
        values[axis.angle_slot - 1] = theta / std::ldexp(1.0, static_cast<int>(controls.size()) - 1);
        return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCu, values, block.nested, 0.0, label);
      });
  // A nonzero status throws here, so the function returns 0 whenever it returns.
  ThrowOnStatus(status, kMultiControlError);
  return 0;
}

// The named form of the same split; the block records theta's name in place of a value.
int32_t DecomposeRotation(QuantumCircuit& circuit, const RotationAxis& axis, const Parameter& theta,
                          const std::vector<int64_t>& controls, uint64_t target_qubit, InstructionList& target,
                          const std::string& label) {
  const int32_t status =
      AppendCompositeBlock(circuit, target, label, axis.default_label, ControlsThenTarget(controls, target_qubit),
                           static_cast<int64_t>(controls.size()), [&](Instruction& block) {
                             block.param_names = {theta.name};
                             if (controls.size() == 1) {
                               // The fixed slots become number texts and the angle slot takes the
                               // parameter's name. For X the names are theta's name, then
                               // DoubleToString of -pi/2, pi/2 and 0.
                               std::array<std::string, 4> names;
                               for (size_t slot = 0; slot < names.size(); ++slot)
                                 names[slot] = DoubleToString(axis.cu_values[slot]);
                               names[axis.angle_slot] = theta.name;
                               return circuit.AppendCUParameterized(names[0], names[1], names[2], names[3],
                                                                    static_cast<uint64_t>(controls.front()),
                                                                    target_qubit, block.nested, label);
                             }
                             // With several controls, Z does not divide its angle as the number
                             // form does; it selects GateMcCuParam while X and Y keep GateCu. All
                             // of them pass theta's name and the axis's fixed step values.
                             const Gates kind = axis.angle_slot == 0 ? GateCu : GateMcCuParam;
                             return SynthesizeMultiControlled(circuit, theta, controls, target_qubit, kind,
                                                              {theta.name}, StepValues(axis), block.nested, label);
                           });
  ThrowOnStatus(status, kMultiControlError);
  return 0;
}

// One template serves both angle types, and if constexpr picks the branch at compile time, so each
// instantiation compiles only the members its type has. Unlike the rotations there is no
// one-control case: the cp synthesis is used for every control count.
template <class Angle>
int32_t DecomposePhase(QuantumCircuit& circuit, const Angle& theta, const std::vector<int64_t>& controls,
                       uint64_t target_qubit, InstructionList& target, const std::string& label) {
  const int32_t status = AppendCompositeBlock(
      circuit, target, label, "mcphase", ControlsThenTarget(controls, target_qubit),
      static_cast<int64_t>(controls.size()), [&](Instruction& block) {
        if constexpr (std::is_same_v<Angle, Parameter>) {
          block.param_names = {theta.name};
          return SynthesizeMultiControlled(circuit, theta, controls, target_qubit, GateCp, {theta.name}, {},
                                           block.nested, label);
        } else {
          block.params = {theta};
          return SynthesizeMultiControlled(circuit, controls, target_qubit, GateCp, {}, block.nested, theta, label);
        }
      });
  ThrowOnStatus(status, kMultiControlError);
  return 0;
}

// These overloads let MultiControlledAngleGate get the text list and the parameterized flag from
// Angle by overload resolution, so one template body covers both forms.
std::vector<std::string> AngleText(double theta) { return AngleTexts({theta}); }
std::vector<std::string> AngleText(const Parameter& theta) { return ParameterNames(theta); }
constexpr bool IsParameter(double) { return false; }
constexpr bool IsParameter(const Parameter&) { return true; }

// The gate method around a decomposition: check, sort, decompose into the circuit's list, name the block.
template <class GateClass, class Angle, class Decompose>
std::unique_ptr<GateClass> MultiControlledAngleGate(QuantumCircuit& circuit, const Angle& theta,
                                                    const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                                                    const std::string& label, const ControlListMessages& messages,
                                                    Decompose decompose) {
  // The controls are checked against the circuit and the target before anything is appended. The
  // block goes to the end of the circuit's own instruction list, and the named gate spans the
  // controls plus the target.
  const std::vector<int64_t> controls = CheckedControls(circuit, control_qubits, target_qubit, messages);
  ThrowOnStatus(decompose(circuit, theta, controls, target_qubit, circuit.instruction_list, label), kMultiControlError);
  return GateNamingLastInstruction<GateClass>(circuit, label, static_cast<int32_t>(controls.size() + 1),
                                              AngleText(theta), IsParameter(theta));
}

// Both entries are the same text, so either failed control check in the number form of mcp reports
// the invalid-qubit message.
constexpr ControlListMessages kPhaseNumberMessages = {"Invalid qubit passed to the gate instruction.",
                                                      "Invalid qubit passed to the gate instruction."};
// The named form of mcp uses the ordinary empty-list and target-in-list texts instead.
constexpr ControlListMessages kPhaseParameterMessages = {"The control qubits list is empty.",
                                                         "Target qubit is found in the control qubit list."};

// Overload sets as callables.
#define ZENTRIX_DECOMPOSITION(function) [](auto&&... arguments) { return function(arguments...); }

}  // namespace

// The public entry points bind an axis and forward to DecomposeRotation; X and Y differ only in
// their fixed cu values and slot use.
int32_t DecomposeMcrx(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposeRotation(circuit, kXAxis, theta, controls, target_qubit, target, label);
}

int32_t DecomposeMcrx(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposeRotation(circuit, kXAxis, theta, controls, target_qubit, target, label);
}

int32_t DecomposeMcry(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposeRotation(circuit, kYAxis, theta, controls, target_qubit, target, label);
}

int32_t DecomposeMcry(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposeRotation(circuit, kYAxis, theta, controls, target_qubit, target, label);
}

// Z uses the phase form: one control gives a controlled phase of theta, and with several controls
// the number form divides theta by 2^(n-1) for each step.
int32_t DecomposeMcrz(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposeRotation(circuit, kZAxis, theta, controls, target_qubit, target, label);
}

int32_t DecomposeMcrz(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                      uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposeRotation(circuit, kZAxis, theta, controls, target_qubit, target, label);
}

// The phase forwards to DecomposePhase and, like the rotations, returns 0 or throws.
int32_t DecomposeMcphase(QuantumCircuit& circuit, double theta, const std::vector<int64_t>& controls,
                         uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposePhase(circuit, theta, controls, target_qubit, target, label);
}

int32_t DecomposeMcphase(QuantumCircuit& circuit, const Parameter& theta, const std::vector<int64_t>& controls,
                         uint64_t target_qubit, InstructionList& target, const std::string& label) {
  return DecomposePhase(circuit, theta, controls, target_qubit, target, label);
}

std::unique_ptr<MCRXGate> mcrx(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool, const std::string& label) {
  // A bare overloaded name cannot be deduced as the Decompose template argument, so the macro's
  // generic lambda defers the choice of overload to the call inside MultiControlledAngleGate,
  // where theta's type picks it. The unnamed bool is ignored.
  return MultiControlledAngleGate<MCRXGate>(circuit, lambda, control_qubits, target_qubit, label, kControlListMessages,
                                            ZENTRIX_DECOMPOSITION(DecomposeMcrx));
}

std::unique_ptr<MCRXGate> mcrx(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit, bool,
                               const std::string& label) {
  return MultiControlledAngleGate<MCRXGate>(circuit, lambda, control_qubits, target_qubit, label, kControlListMessages,
                                            ZENTRIX_DECOMPOSITION(DecomposeMcrx));
}

std::unique_ptr<MCRYGate> mcry(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool, const std::string& label) {
  return MultiControlledAngleGate<MCRYGate>(circuit, lambda, control_qubits, target_qubit, label, kControlListMessages,
                                            ZENTRIX_DECOMPOSITION(DecomposeMcry));
}

std::unique_ptr<MCRYGate> mcry(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit, bool,
                               const std::string& label) {
  return MultiControlledAngleGate<MCRYGate>(circuit, lambda, control_qubits, target_qubit, label, kControlListMessages,
                                            ZENTRIX_DECOMPOSITION(DecomposeMcry));
}

// mcrz takes the phase-form Z decomposition, so the target receives diag(1, E(lambda)) when every
// control is 1.
std::unique_ptr<MCRZGate> mcrz(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                               uint64_t target_qubit, bool, const std::string& label) {
  return MultiControlledAngleGate<MCRZGate>(circuit, lambda, control_qubits, target_qubit, label, kControlListMessages,
                                            ZENTRIX_DECOMPOSITION(DecomposeMcrz));
}

std::unique_ptr<MCRZGate> mcrz(QuantumCircuit& circuit, const Parameter& lambda,
                               const std::vector<int64_t>& control_qubits, uint64_t target_qubit, bool,
                               const std::string& label) {
  return MultiControlledAngleGate<MCRZGate>(circuit, lambda, control_qubits, target_qubit, label, kControlListMessages,
                                            ZENTRIX_DECOMPOSITION(DecomposeMcrz));
}

// mcp has no ignored bool, and each of its overloads passes its own message set.
std::unique_ptr<MCPGate> mcp(QuantumCircuit& circuit, double lambda, const std::vector<int64_t>& control_qubits,
                             uint64_t target_qubit, const std::string& label) {
  return MultiControlledAngleGate<MCPGate>(circuit, lambda, control_qubits, target_qubit, label, kPhaseNumberMessages,
                                           ZENTRIX_DECOMPOSITION(DecomposeMcphase));
}

std::unique_ptr<MCPGate> mcp(QuantumCircuit& circuit, const Parameter& lambda,
                             const std::vector<int64_t>& control_qubits, uint64_t target_qubit,
                             const std::string& label) {
  return MultiControlledAngleGate<MCPGate>(circuit, lambda, control_qubits, target_qubit, label,
                                           kPhaseParameterMessages, ZENTRIX_DECOMPOSITION(DecomposeMcphase));
}

#undef ZENTRIX_DECOMPOSITION

}  // namespace zentrix
