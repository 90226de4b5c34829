#include "circuit/parameter_resolution.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "circuit/delay_units.hpp"
#include "circuit/gate_matrices.hpp"
#include "circuit/instruction.hpp"
#include "circuit/two_qubit_gate_matrices.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

namespace {

struct ResolutionRow {
  Gates parameterised;
  Gates numeric;
  size_t value_count;
};

// The multi-controlled steps carry the control count k and a sign after their angles.
constexpr ResolutionRow kResolutionRows[] = {
    {GatePParam, GateP, 1},
    {GateRParam, GateR, 2},
    {GateRvParam, GateRv, 3},
    {GateRxParam, GateRx, 1},
    {GateRyParam, GateRy, 1},
    {GateRzParam, GateRz, 1},
    {GateUParam, GateU, 3},
    {GateU0Param, GateU0, 1},
    {GateU1Param, GateU1, 1},
    {GateU2Param, GateU2, 2},
    {GateDelayParam, GateDelay, 2},
    {GateCpParam, GateCp, 1},
    {GateCrxParam, GateCrx, 1},
    {GateCryParam, GateCry, 1},
    {GateCrzParam, GateCrz, 1},
    {GateRxxParam, GateRxx, 1},
    {GateRyyParam, GateRyy, 1},
    {GateRzxParam, GateRzx, 1},
    {GateRzzParam, GateRzz, 1},
    {GateCu1Param, GateCu1, 1},
    {GateCu3Param, GateCu3, 3},
    {GateCuParam, GateCu, 4},
    {GateMcPhaseParam, GateCp, 3},
    {GateMcRotationParam, GateCu, 6},
    {GateMcRotationRootParam, GateCu, 6},
    {GateMcCu1Param, GateCu1, 3},
    {GateCr1Alt, GateCr1, 1},
};

const ResolutionRow* FindRow(Gates opcode) {
  for (const ResolutionRow& row : kResolutionRows) {
    if (row.parameterised == opcode) return &row;
  }
  return nullptr;
}

// The matrix the numeric gate method of `opcode` builds from `values`.
template <class Real>
ComplexMatrix<Real> NumericGateMatrix(Gates opcode, const std::vector<double>& v) {
  switch (opcode) {
    case GateP:
      return PhaseGateMatrix<Real>(v[0]);
    case GateR:
      return RGateMatrix<Real>(v[0], v[1]);
    case GateRv:
      return RVGateMatrix<Real>(v[0], v[1], v[2]);
    case GateRx:
      return RXGateMatrix<Real>(v[0]);
    case GateRy:
      return RYGateMatrix<Real>(v[0]);
    case GateRz:
      return RZGateMatrix<Real>(v[0]);
    case GateU:
      return UGateMatrix<Real>(v[0], v[1], v[2]);
    case GateU0:
      return IdentityGateMatrix<Real>();
    case GateU1:
      return U1GateMatrix<Real>(v[0]);
    case GateU2:
      return U2GateMatrix<Real>(v[0], v[1]);
    case GateCp:
      return CPGateMatrix<Real>(v[0]);
    case GateCrx:
      return CRXGateMatrix<Real>(v[0]);
    case GateCry:
      return CRYGateMatrix<Real>(v[0]);
    case GateCrz:
      return CRZGateMatrix<Real>(v[0]);
    case GateRxx:
      return RXXGateMatrix<Real>(v[0]);
    case GateRyy:
      return RYYGateMatrix<Real>(v[0]);
    case GateRzx:
      return RZXGateMatrix<Real>(v[0]);
    case GateRzz:
      return RZZGateMatrix<Real>(v[0]);
    case GateCu1:
      return CU1GateMatrix<Real>(v[0]);
    case GateCu3:
      return CU3GateMatrix<Real>(v[0], v[1], v[2]);
    case GateCu:
      return CUGateMatrix<Real>(v[0], v[1], v[2], v[3]);
    // cr1 is the controlled phase diag(1, 1, 1, E(theta)).
    case GateCr1:
      return CPGateMatrix<Real>(v[0]);
    default:
      return ComplexMatrix<Real>();  // the delay: no matrix
  }
}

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
  const size_t count = ResolutionValueCount(opcode);
  const Real d = static_cast<Real>(ControlDivisor(p[count - 2]));
  const bool adjoint = static_cast<Real>(p[count - 1]) == Real(-1);
  const Real theta = static_cast<Real>(p[0]);
  const Real theta_scaled = (adjoint ? -theta : theta) / d;
  if (opcode == GateMcPhaseParam || opcode == GateMcCu1Param) return {theta_scaled};
  const Real phi = static_cast<Real>(p[1]);
  const Real lambda =
      opcode == GateMcRotationRootParam ? static_cast<Real>(p[2]) * (Real(1) / d) : static_cast<Real>(p[2]);
  const Real gamma = static_cast<Real>(p[3]);
  // The adjoint of cu(theta, phi, lambda, gamma) is cu(-theta, -lambda, -phi, -gamma).
  if (adjoint) return {theta_scaled, -lambda, -phi, -gamma};
  return {theta_scaled, phi, lambda, gamma};
}

// The values the numeric kind keeps.
std::vector<double> NumericValues(Gates opcode, const std::vector<double>& params, bool double_precision) {
  switch (opcode) {
    case GateDelayParam:
      return {DelayToNanoseconds(params[0], DelayUnitIndexValue(params[1]))};
    case GateMcPhaseParam:
    case GateMcRotationParam:
    case GateMcRotationRootParam:
    case GateMcCu1Param:
      return double_precision ? MultiControlledStepValues<double>(opcode, params)
                              : MultiControlledStepValues<float>(opcode, params);
    default:
      return params;
  }
}

}  // namespace

size_t ResolutionValueCount(Gates opcode) {
  const ResolutionRow* row = FindRow(opcode);
  return row != nullptr ? row->value_count : 0;
}

void Instruction::ResolveParameters() {
  const ResolutionRow* row = FindRow(opcode);
  if (row == nullptr || params.size() < row->value_count) return;
  const bool double_precision = DoublePrecisionEnabled.load();
  std::vector<double> values = NumericValues(opcode, params, double_precision);
  if (double_precision) {
    SetMatrix(NumericGateMatrix<double>(row->numeric, values));
  } else {
    SetMatrix(NumericGateMatrix<float>(row->numeric, values));
  }
  params = std::move(values);
  opcode = row->numeric;
}

}  // namespace zentrix
