/*
 * Synthesises a gate controlled by a list of qubits as a Gray-code walk: cx gates among the
 * controls, plus one step per word from that word's lead control to the target. Each step's angle
 * is theta split by GrayCodeStepDivisor and signed by the word's parity. Before walking,
 * DescribePiece tries to record the step as a piece of a PhaseWalkBody held in the target list, so
 * that pieces on the same qubits, label and precision extend one description instead of appending
 * gates. The numeric overload covers cp, cu1, cu and the kinds whose gate table row has a
 * multi-controlled phase. The Parameter overload walks placeholder steps that keep the angle names
 * as texts.
 */
#include "foundation/math_constants.hpp"
#include "transforms/multi_controlled_synthesis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gates/gate_kinds.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/gray_code_walk.hpp"
#include "circuit/phase_walk_body.hpp"
#include "gates/two_qubit_gate_matrices.hpp"
#include "foundation/instruction_budget.hpp"
#include "foundation/run_settings.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {


// A body of two or more controls is kept as its description while every piece
// of it is: the first piece describes the empty body, later ones extend it.
// Qubits the appenders would refuse take their path, so the same errors are raised.
bool DescribePiece(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                   PhaseWalkBody::Piece piece, InstructionList& target, const std::string& label) {
  // With fewer than two controls there is no body to describe, so the caller appends gates
  // directly.
  if (controls.size() < 2) return false;
  // The description lists the controls and then the target, the same order that ControlsThenTarget
  // gives a block.
  std::vector<int64_t> qubits = controls;
  qubits.push_back(static_cast<int64_t>(target_qubit));
  // The setting is read once, so the match below and a new description see the same value.
  const bool double_precision = DoublePrecisionEnabled.load();
  // A list already holding a description can only be extended by a piece with the same qubits,
  // label and precision. Any mismatch returns false, and the caller appends gates instead.
  if (const std::shared_ptr<const PhaseWalkBody> pending = target.PendingWalk()) {
    if (pending->qubits != qubits || pending->label != label || pending->double_precision != double_precision) {
      return false;
    }
    // Clearing before Describe replaces the pending description with its extension by this piece,
    // so the list holds a single description rather than a growing chain.
    target.clear();
    target.Describe(pending->Then(std::move(piece)));
    return true;
  }
  // Only an empty list can start a description. A list that already holds instructions falls back
  // to the gate path.
  if (!target.empty()) return false;
  for (int64_t qubit : qubits) {
    if (qubit < 0 || !circuit.IsValidQubit(static_cast<uint64_t>(qubit))) return false;
  }
  // Duplicates are found by sorting a copy and looking for equal neighbours. For example, controls
  // {3, 1} with target 3 sort to {1, 3, 3}, which is refused.
  std::vector<int64_t> sorted = qubits;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  // This path appends no gate, so the qubits are marked used here directly.
  for (int64_t qubit : qubits) circuit.qubit_used[static_cast<size_t>(qubit)] = 1;
  target.Describe(PhaseWalkBody::Make(std::move(qubits), std::move(piece), label, double_precision));
  return true;
}

// Appends the phase theta controlled on all the controls. It is either a cp piece of a described
// body, or the walk of cp steps, each carrying the angle from GrayCodeStepAngle for its word's
// parity.
int32_t SynthesizePhase(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                        InstructionList& target, double theta, const std::string& label) {
  if (DescribePiece(circuit, controls, target_qubit, PhaseWalkBody::Piece::Walk(GateCp, theta), target, label)) {
    return 0;
  }
  // The divisor depends only on the control count, so it is computed once and not per word.
  const double divisor = GrayCodeStepDivisor(controls.size());
  return WalkGrayCodeWords(circuit, controls, target, label, [&](uint64_t lead, bool odd_word) {
    return circuit.AppendCP(lead, target_qubit, target, label, GrayCodeStepAngle(theta, divisor, odd_word));
  });
}

// A fixed controlled kind: the plain gate for one control; for more, the row's
// multi-controlled phase between the changes of basis that turn Z into the gate.
int32_t SynthesizeFixedControlled(QuantumCircuit& circuit, const GateKind& row, const std::vector<int64_t>& controls,
                                  uint64_t target_qubit, InstructionList& target, const std::string& label) {
  // One control needs no synthesis: the row's own two-qubit opcode is appended on the control and
  // then the target.
  if (controls.size() == 1) {
    return AppendGateKind(circuit, row.opcode, {static_cast<uint64_t>(controls.front()), target_qubit}, {}, target,
                          label);
  }
  // status keeps the first nonzero result, and every later step is skipped once one fails. A
  // failure therefore leaves the steps before it in target and returns that status.
  int32_t status = 0;
  auto then = [&](auto&& append) {
    if (status == 0) status = append();
  };
  // The basis chooses the change of basis around the phase walk. For Y it is Sdg then H before,
  // and H then S after. For H it is Ry(-pi/4) before and Ry(pi/4) after. Any other basis walks the
  // phase alone.
  const TargetBasis basis = row.mc_phase.basis;
  // Each target gate goes through AppendTargetGate, so it joins the body's description whenever
  // one is being kept.
  auto on_target = [&](Gates opcode, std::vector<double> values) {
    then([&] { return AppendTargetGate(circuit, controls, target_qubit, opcode, std::move(values), target, label); });
  };
  if (basis == TargetBasis::Y) {
    on_target(GateSdg, {});
    on_target(GateH, {});
  } else if (basis == TargetBasis::H) {
    on_target(GateRy, {-kPi / 4});
  }
  // The phase comes from the gate table row, not from any caller's theta.
  then([&] { return SynthesizePhase(circuit, controls, target_qubit, target, row.mc_phase.phase, label); });
  if (basis == TargetBasis::Y) {
    on_target(GateH, {});
    on_target(GateS, {});
  } else if (basis == TargetBasis::H) {
    on_target(GateRy, {kPi / 4});
  }
  return status;
}

// Each lambda picks the matrix template for the real type of its argument, so one object serves
// whatever precision the placeholder is built in.
const auto kPhasePlaceholder = [](auto real) { return ControlledPhasePlaceholderMatrix<decltype(real)>(); };
const auto kRotationPlaceholder = [](auto real) { return ControlledRotationPlaceholderMatrix<decltype(real)>(); };
const auto kZeroPlaceholder = [](auto real) { return TwoQubitZeroPlaceholderMatrix<decltype(real)>(); };

// Appends the parameterised steps of `opcode`: the angle names, then the control count and the word's sign.
template <class Placeholder>
int32_t WalkParameterizedSteps(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                               InstructionList& target, const std::string& label, Gates opcode, Placeholder placeholder,
                               const std::vector<std::string>& angle_names) {
  // The count text is made once. Each step copies angle_names and appends the count and the sign.
  // For example, angle p with three controls gives [p, 3, 1] on odd words and [p, 3, -1] on even
  // ones.
  const std::string count = std::to_string(controls.size());
  return WalkGrayCodeWords(circuit, controls, target, label, [&](uint64_t lead, bool odd_word) {
    std::vector<std::string> names = angle_names;
    names.push_back(count);
    names.push_back(odd_word ? "1" : "-1");
    return AppendTwoQubitPlaceholder(circuit, opcode, placeholder, lead, target_qubit, names, target, label);
  });
}

}  // namespace

// When the piece cannot join a description, this appends a single-qubit gate on the target alone.
int32_t AppendTargetGate(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                         Gates opcode, std::vector<double> values, InstructionList& target, const std::string& label) {
  if (DescribePiece(circuit, controls, target_qubit, PhaseWalkBody::Piece::OnTarget(opcode, values), target, label)) {
    return 0;
  }
  return AppendGateKind(circuit, opcode, {target_qubit}, values, target, label);
}

int32_t WalkGrayCodeWords(QuantumCircuit& circuit, const std::vector<int64_t>& controls, InstructionList& target,
                          const std::string& label, const SynthesisStep& step) {
  // The control limit is checked before the budget, so an oversized list returns a status without
  // touching the budget.
  if (controls.size() > kMaxSynthesisControls) return kTooManySynthesisControls;
  // Reserves 2^(n+1) - 3 instructions before the first gate; for example, 3 controls give 16 - 3 =
  // 13. Here n is at most kMaxSynthesisControls, so the shift stays well inside 64 bits.
  if (!controls.empty()) RequireInstructionBudget((uint64_t{1} << (controls.size() + 1)) - 3, 2);
  // The walk works with positions in the list, which are turned into unsigned qubits only when a
  // gate is appended.
  auto control = [&](size_t k) { return static_cast<uint64_t>(controls[k]); };
  return WalkGrayCode(
      controls.size(),
      [&](size_t from, size_t to) { return circuit.AppendCX(control(from), control(to), target, label); },
      [&](size_t lead, bool odd_word) { return step(control(lead), odd_word); });
}

int32_t SynthesizeMultiControlled(QuantumCircuit& circuit, const std::vector<int64_t>& controls, uint64_t target_qubit,
                                  Gates kind, const std::vector<double>& values, InstructionList& target, double theta,
                                  const std::string& label) {
  // No controls means there is nothing to synthesise: status 0, with target unchanged.
  if (controls.empty()) return 0;
  if (controls.size() > kMaxSynthesisControls) return kTooManySynthesisControls;
  // Only the cu1 and cu branches use this divisor; SynthesizePhase computes its own.
  const double divisor = GrayCodeStepDivisor(controls.size());
  switch (kind) {
    case GateCp:
      return SynthesizePhase(circuit, controls, target_qubit, target, theta, label);
    case GateCu1:
      if (DescribePiece(circuit, controls, target_qubit, PhaseWalkBody::Piece::Walk(GateCu1, theta), target, label)) {
        return 0;
      }
      return WalkGrayCodeWords(circuit, controls, target, label, [&](uint64_t lead, bool odd_word) {
        return circuit.AppendCU1(lead, target_qubit, target, label, GrayCodeStepAngle(theta, divisor, odd_word));
      });
    case GateCu: {
      // With fewer than three values, at throws std::out_of_range before anything is appended or
      // described.
      const double phi = values.at(0);
      const double lambda = values.at(1);
      const double gamma = values.at(2);
      if (DescribePiece(circuit, controls, target_qubit, PhaseWalkBody::Piece::Walk(GateCu, theta, {phi, lambda, gamma}),
                        target, label)) {
        return 0;
      }
      // The even-word step is the adjoint, so that its values describe its matrix.
      return WalkGrayCodeWords(circuit, controls, target, label, [&](uint64_t lead, bool odd_word) {
        // The step always carries the odd-word angle. Even words take the adjoint of the whole
        // value list through MapValues rather than just a negated angle.
        const std::vector<double> step = {GrayCodeStepAngle(theta, divisor, true), phi, lambda, gamma};
        const std::vector<double> v = odd_word ? step : MapValues(ValueMap::UAdjoint, step);
        return circuit.AppendCU(lead, target_qubit, target, label, v[0], v[1], v[2], v[3]);
      });
    }
    default:
      // Kinds with no multi-controlled phase in their row are refused before anything is appended.
      if (GateKindOf(kind).mc_phase.basis == TargetBasis::None) return kUnsupportedSynthesisKind;
      return SynthesizeFixedControlled(circuit, GateKindOf(kind), controls, target_qubit, target, label);
  }
}

// Unlike the numeric form, nothing here is kept as a described body: every supported kind walks
// placeholder steps.
int32_t SynthesizeMultiControlled(QuantumCircuit& circuit, const Parameter& angle, const std::vector<int64_t>& controls,
                                  uint64_t target_qubit, Gates kind, const std::vector<std::string>& names,
                                  const std::vector<double>& values, InstructionList& target,
                                  const std::string& label) {
  if (controls.empty()) return 0;
  if (controls.size() > kMaxSynthesisControls) return kTooManySynthesisControls;
  switch (kind) {
    case GateCp:
      return WalkParameterizedSteps(circuit, controls, target_qubit, target, label, GateMcPhaseParam, kPhasePlaceholder,
                                    {angle.name});
    case GateCu1:
      return WalkParameterizedSteps(circuit, controls, target_qubit, target, label, GateMcCu1Param, kZeroPlaceholder,
                                    {angle.name});
    case GateCu: {
      // When values is empty, all four texts come from names. Otherwise the angle's name leads and
      // the three values are formatted as text.
      const std::vector<std::string> angle_names =
          values.empty() ? std::vector<std::string>{names.at(0), names.at(1), names.at(2), names.at(3)}
                         : std::vector<std::string>{angle.name, DoubleToString(values.at(0)),
                                                    DoubleToString(values.at(1)), DoubleToString(values.at(2))};
      return WalkParameterizedSteps(circuit, controls, target_qubit, target, label, GateMcRotationParam,
                                    kRotationPlaceholder, angle_names);
    }
    // The angle's name goes third here, between the first two formatted values and the third.
    case GateMcCuParam:
      return WalkParameterizedSteps(
          circuit, controls, target_qubit, target, label, GateMcRotationRootParam, kRotationPlaceholder,
          {DoubleToString(values.at(0)), DoubleToString(values.at(1)), angle.name, DoubleToString(values.at(2))});
    default:
      return kUnsupportedSynthesisKind;
  }
}

}  // namespace zentrix
