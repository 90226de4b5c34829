#include "backend/controlled_phase_walk.hpp"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>

#include "circuit/gray_code_walk.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

// Beyond this a body holding the whole walk would not fit in memory anyway.
constexpr size_t kMaxWalkControls = 30;

bool IsPhaseStep(Gates opcode) { return opcode == GateCp || opcode == GateCu1; }

// A gate the walk is made of: numeric, unconditioned, on two qubits, no classical bits.
bool IsWalkGate(const Instruction& instruction) {
  return (instruction.opcode == GateCx || IsPhaseStep(instruction.opcode)) && instruction.qubits.size() == 2 &&
         instruction.clbits.empty() && instruction.param_names.empty() && !instruction.condition.is_set &&
         (instruction.opcode == GateCx || !instruction.params.empty());
}

}  // namespace

// Each control k starts holding bit k of a mask; cx(a, b) makes b hold the parity of
// both masks, and a phase step between a control and the target adds its angle to the
// coefficient of the parity that control holds. The phase is controlled on all the qubits
// exactly when the controls end as they started and every non-empty parity S has the
// coefficient (-1)^(|S|+1) alpha: those parities add up to 2^(c-1) on the all-ones
// controls and to 0 elsewhere, so the angle is alpha 2^(c-1).
std::optional<ControlledPhaseWalk> FindControlledPhaseWalk(const Instruction& block) {
  if (!block.IsComposite() || !block.param_names.empty()) return std::nullopt;
  const std::vector<int64_t>& qubits = block.qubits;
  if (qubits.size() < 3 || qubits.size() - 1 > kMaxWalkControls) return std::nullopt;
  std::vector<int64_t> sorted = qubits;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
  const size_t controls = qubits.size() - 1;
  const int64_t target = qubits.back();
  auto controlIndex = [&](int64_t qubit) -> std::optional<size_t> {
    const auto found = std::find(qubits.begin(), qubits.end() - 1, qubit);
    if (found == qubits.end() - 1) return std::nullopt;
    return static_cast<size_t>(found - qubits.begin());
  };
  // A walk holds at least one phase step per non-empty parity.
  const size_t parities = size_t{1} << controls;
  if (block.nested.size() + 1 < parities) return std::nullopt;

  auto at = std::find_if(block.nested.begin(), block.nested.end(),
                         [](const InstructionPtr& instruction) { return instruction->qubits.size() == 2; });
  ControlledPhaseWalk walk;
  walk.first = std::distance(block.nested.begin(), at);
  std::vector<uint32_t> masks(controls);
  for (size_t k = 0; k < controls; ++k) masks[k] = uint32_t{1} << k;
  std::vector<double> coefficients(parities, 0.0);
  for (; at != block.nested.end() && IsWalkGate(**at); ++at, ++walk.count) {
    const Instruction& gate = **at;
    const int64_t a = gate.qubits[0];
    const int64_t b = gate.qubits[1];
    if (gate.opcode == GateCx) {
      const auto from = controlIndex(a);
      const auto to = controlIndex(b);
      if (!from || !to || *from == *to) return std::nullopt;
      masks[*to] ^= masks[*from];
    } else {
      const auto control = controlIndex(a == target ? b : a);
      if ((a != target && b != target) || !control) return std::nullopt;
      coefficients[masks[*control]] += gate.params[0];
    }
  }
  if (walk.count == 0) return std::nullopt;
  for (size_t k = 0; k < controls; ++k) {
    if (masks[k] != uint32_t{1} << k) return std::nullopt;
  }
  const double alpha = coefficients[1];
  const double tolerance = 1e-12 * std::max(1.0, std::abs(alpha));
  if (coefficients[0] != 0.0) return std::nullopt;
  for (size_t s = 1; s < parities; ++s) {
    const double expected = std::popcount(s) % 2 == 1 ? alpha : -alpha;
    if (!(std::abs(coefficients[s] - expected) <= tolerance)) return std::nullopt;
  }
  walk.qubits = qubits;
  walk.angle = std::ldexp(alpha, static_cast<int>(controls) - 1);
  return walk;
}

WalkAsPhases WalkAsControlledPhases(const PhaseWalkBody& body, const PhaseWalkBody::Piece& walk) {
  const int power = static_cast<int>(body.ControlCount()) - 1;
  WalkAsPhases result;
  if (walk.opcode != GateCu) {
    // cp and cu1 steps are phases already, and their roots add up to theta.
    result.basis = ComplexMatrixDouble::Identity(2, 2);
    result.phases[1] = walk.theta;
    return result;
  }
  const double alpha = GrayCodeStepAngle(walk.theta, GrayCodeStepDivisor(body.ControlCount()), true);
  const ComplexMatrixDouble step =
      BuildGateMatrix<double>(GateKindOf(GateCu), {alpha, walk.values.at(0), walk.values.at(1), walk.values.at(2)});
  // The control is the low bit of the step's matrix: its rows and columns 1 and 3 act on the target.
  Eigen::Matrix2cd v;
  v << step(1, 1), step(1, 3), step(3, 1), step(3, 3);
  // V is unitary, so its Schur form is diagonal and its Schur basis unitary.
  const Eigen::ComplexSchur<Eigen::Matrix2cd> schur(v);
  result.basis = schur.matrixU();
  for (int k = 0; k < 2; ++k) result.phases[k] = std::ldexp(std::arg(schur.matrixT()(k, k)), power);
  return result;
}

}  // namespace zentrix
