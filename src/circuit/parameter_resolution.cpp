#include "circuit/parameter_resolution.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "circuit/delay_units.hpp"
#include "circuit/gate_matrices.hpp"
#include "circuit/instruction.hpp"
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
    case GateP: return PhaseGateMatrix<Real>(v[0]);
    case GateR: return RGateMatrix<Real>(v[0], v[1]);
    case GateRv: return RVGateMatrix<Real>(v[0], v[1], v[2]);
    case GateRx: return RXGateMatrix<Real>(v[0]);
    case GateRy: return RYGateMatrix<Real>(v[0]);
    case GateRz: return RZGateMatrix<Real>(v[0]);
    case GateU: return UGateMatrix<Real>(v[0], v[1], v[2]);
    case GateU0: return IdentityGateMatrix<Real>();
    case GateU1: return U1GateMatrix<Real>(v[0]);
    case GateU2: return U2GateMatrix<Real>(v[0], v[1]);
    default: return ComplexMatrix<Real>();  // the delay: no matrix
  }
}

// The unit index a delay stored as text, truncated as a conversion to int does;
// a value no int holds counts as "any other index", which reads as milliseconds.
int64_t DelayUnitIndexValue(double stored) {
  constexpr double kIntLimit = 2147483648.0;
  if (!(std::fabs(stored) < kIntLimit)) return -1;  // NaN too
  return static_cast<int64_t>(stored);
}

// The values the numeric kind keeps.
std::vector<double> NumericValues(Gates opcode, const std::vector<double>& params) {
  if (opcode == GateDelayParam) return {DelayToNanoseconds(params[0], DelayUnitIndexValue(params[1]))};
  return params;
}

}  // namespace

size_t ResolutionValueCount(Gates opcode) {
  const ResolutionRow* row = FindRow(opcode);
  return row != nullptr ? row->value_count : 0;
}

void Instruction::ResolveParameters() {
  const ResolutionRow* row = FindRow(opcode);
  if (row == nullptr || params.size() < row->value_count) return;
  std::vector<double> values = NumericValues(opcode, params);
  if (DoublePrecisionEnabled.load()) {
    SetMatrix(NumericGateMatrix<double>(row->numeric, values));
  } else {
    SetMatrix(NumericGateMatrix<float>(row->numeric, values));
  }
  params = std::move(values);
  opcode = row->numeric;
}

}  // namespace zentrix
