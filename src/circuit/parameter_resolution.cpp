#include "circuit/parameter_resolution.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "circuit/delay_units.hpp"
#include "gates/gate_kinds.hpp"
#include "gates/matrix_entries.hpp"
#include "circuit/instruction.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

namespace {

// The unit index a delay stored as text, truncated as a conversion to int does;
// a value no int holds counts as "any other index", which reads as milliseconds.
int64_t DelayUnitIndexValue(double stored) {
  constexpr double kIntLimit = 2147483648.0;
  if (!(std::fabs(stored) < kIntLimit)) return -1;  // NaN too
  return static_cast<int64_t>(stored);
}

// d = 2^(k-1) for k controls. k is at least 1 where the synthesis makes these
// steps; a smaller or unreadable count is taken as 1, so d stays finite and positive.
double ControlDivisor(double controls) {
  if (!(controls >= 1.0)) return 1.0;
  return std::pow(2.0, std::trunc(controls) - 1.0);
}

// The angles of the cp, cu or cu1 step that a multi-controlled step stands for,
// in the precision in use (float results are widened back). Values p: the
// angles, then k and the sign; a sign of exactly -1 asks for the adjoint step.
template <class Real>
std::vector<double> MultiControlledStepValues(Gates opcode, const std::vector<double>& p) {
  using matrix_entries::AngleIn;
  const size_t count = ResolutionValueCount(opcode);
  // d is a power of two: a division by it is exact in either precision, so it
  // may come before the angle is taken in Real (reduced, when past a period).
  const double d = ControlDivisor(p[count - 2]);
  const bool adjoint = static_cast<Real>(p[count - 1]) == Real(-1);
  const Real theta = AngleIn<Real>(p[0] / d);
  if (opcode == GateMcPhaseParam || opcode == GateMcCu1Param) return {adjoint ? -theta : theta};
  const Real phi = AngleIn<Real>(p[1]);
  const Real lambda = AngleIn<Real>(opcode == GateMcRotationRootParam ? p[2] / d : p[2]);
  const Real gamma = AngleIn<Real>(p[3]);
  // The adjoint step is the gate table's adjoint of cu; negation is exact in
  // either precision, so it may follow the widening.
  const std::vector<double> step = {theta, phi, lambda, gamma};
  return adjoint ? MapValues(ValueMap::UAdjoint, step) : step;
}

// The values the numeric kind keeps.
std::vector<double> NumericValues(const GateKind& row, const std::vector<double>& params, bool double_precision) {
  switch (row.resolution) {
    case Resolution::DelayNanoseconds:
      return {DelayToNanoseconds(params[0], DelayUnitIndexValue(params[1]))};
    case Resolution::ControlledStep:
      return double_precision ? MultiControlledStepValues<double>(row.opcode, params)
                              : MultiControlledStepValues<float>(row.opcode, params);
    default:
      return params;
  }
}

// The row of a kind that binding turns into a numeric one; nullptr for any other.
const GateKind* ResolvedRow(Gates opcode) {
  const GateKind& row = GateKindOf(opcode);
  return row.numeric != GateUnset ? &row : nullptr;
}

}  // namespace

size_t ResolutionValueCount(Gates opcode) {
  const GateKind* row = ResolvedRow(opcode);
  return row != nullptr ? row->values : 0;
}

std::vector<double> ResolvedValues(Gates opcode, const std::vector<double>& params) {
  const GateKind* row = ResolvedRow(opcode);
  return row != nullptr ? NumericValues(*row, params, true) : params;
}

void Instruction::ResolveParameters() {
  const GateKind* row = ResolvedRow(opcode);
  if (row == nullptr || params.size() < row->values) return;
  const bool double_precision = DoublePrecisionEnabled.load();
  std::vector<double> values = NumericValues(*row, params, double_precision);
  const GateKind& numeric = GateKindOf(row->numeric);
  if (double_precision) {
    SetMatrix(BuildGateMatrix<double>(numeric, values));
  } else {
    SetMatrix(BuildGateMatrix<float>(numeric, values));
  }
  params = std::move(values);
  opcode = row->numeric;
}

}  // namespace zentrix
