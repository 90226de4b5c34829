// Measurement projects one site onto an outcome and re-splits the pairs around
// it, so the bonds describe the collapsed state; outcomes go to classical bits.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cuda/cuda_device.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "engine/classical_bits.hpp"
#include "engine/measurement_plan.hpp"
#include "engine/probability_weights.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
T CuCoreEngine<T>::SiteProbability(size_t position, size_t value) {
  RequirePosition(position);
  // A copy weighed by both neighbouring bonds; the stored site stays as it is.
  Matrix weighed(*Sites[position]->GetSlice(value));
  if (position > 0) weighed.MultiplyRowsByVector(Bonds[position - 1]->GetData());
  if (position + 1 < NumQubits) weighed.MultiplyColumnsByVector(Bonds[position]->GetData());
  Matrix squares(Context.get());
  weighed.ElementwiseMultiply(weighed.Conjugate(), squares);
  return squares.Sum().x;
}

template <class T>
void CuCoreEngine<T>::CanonicalizeRange(size_t backStart, size_t forwardStart, size_t forwardEnd) {
  // Kind 4 never reads the matrix. A bond of one value means the state factorises there.
  for (size_t j = forwardStart; j < forwardEnd && Bonds[j]->GetSize() > 1; ++j) {
    ApplyTwoSiteGate(j, j + 1, GateId, nullptr);
  }
  if (SequentialMeasure) return;
  for (size_t j = backStart; j > 0 && Bonds[j - 1]->GetSize() != 1; --j) ApplyTwoSiteGate(j - 1, j, GateId, nullptr);
}

template <class T>
void CuCoreEngine<T>::RestoreCanonicalForm() {
  if (!canonical_form_lost_) return;
  const ScopedCudaDevice current(device_);
  // Re-splitting every pair left to right makes each left block orthonormal; the sweep
  // back then finds every bond in orthonormal surroundings, so its values are the
  // Schmidt values again. No split can reach the cap: a pair's rank is at most its bond.
  for (size_t p = 0; p + 1 < NumQubits; ++p) ApplyTwoSiteGate(p, p + 1, GateId, nullptr);
  for (size_t p = NumQubits; p-- > 1;) ApplyTwoSiteGate(p - 1, p, GateId, nullptr);
  canonical_form_lost_ = false;
}

template <class T>
int CuCoreEngine<T>::MeasureQubit(size_t position, size_t endPosition) {
  RequirePosition(position);
  // The weights are the site's with the bonds beside it, as the readouts read them.
  const ScopedCudaDevice current(device_);
  int outcome = 0;
  T scale = T(1);
  const uint64_t shotOffset = shotNumber - shotBase;
  const bool guided = settings_.guide_enabled && shotNumber >= shotBase && shotOffset < guideStrings.size();
  if (guided && position < guideStrings[shotOffset].size()) {
    // The guide's last character belongs to position 0; the outcome is kept unscaled.
    const std::string& guide = guideStrings[shotOffset];
    outcome = guide[guide.size() - 1 - position] == '0' ? 0 : 1;
  } else {
    // The weights are divided by their total: a truncated chain need not have norm 1.
    const T weights[2] = {SiteProbability(position, 0), SiteProbability(position, 1)};
    RequireUsableWeightTotal(weights[0] + weights[1]);
    const T p0 = weights[0] / (weights[0] + weights[1]);
    if (guided) {
      // No guide character for this position: the more probable outcome, 1 on a tie.
      outcome = p0 > T(1) - p0 ? 0 : 1;
    } else {
      outcome = p0 > UniformDistribution(random_generator_) ? 0 : 1;
    }
    scale = T(1) / std::sqrt(weights[outcome]);
  }
  std::complex<T> diagonal[4] = {0, 0, 0, 0};
  diagonal[outcome == 0 ? 0 : 3] = scale;
  const Matrix projector(diagonal, 2, 2, Context.get());
  Sites[position]->ApplyDiagonal(projector);
  if (NumQubits > 1) CanonicalizeRange(position, position, std::min(endPosition, NumQubits - 1));
  return outcome;
}

template <class T>
void CuCoreEngine<T>::Measurequbits(std::vector<size_t> qubits, std::vector<size_t> clbits) {
  std::vector<MeasurementStep> steps;
  PlanMeasurements(qubits, clbits, ClassicalBits.size(), NumQubits, QubitSequenceVector, steps);
  for (size_t l = 0; l < steps.size(); ++l) {
    const size_t end = l + 1 < steps.size() ? steps[l + 1].position : NumQubits - 1;
    ClassicalBits[steps[l].clbit] = MeasureQubit(steps[l].position, end);
  }
}

template <class T>
void CuCoreEngine<T>::ResetQubit(size_t position) {
  RequirePosition(position);
  if (MeasureQubit(position, NumQubits - 1) == 1) {
    const ScopedCudaDevice current(device_);
    Sites[position]->ApplyX();
  }
}

template <class T>
long CuCoreEngine<T>::GetClbit(size_t index) {
  if (index >= ClassicalBits.size()) throw RunTimeError("Invalid classical bit list.");
  return ClassicalBits[index];
}

template <class T>
void CuCoreEngine<T>::SetClbit(size_t index, long value) {
  if (index >= ClassicalBits.size()) throw RunTimeError("Invalid classical bit list.");
  ClassicalBits[index] = value;
}

template <class T>
std::string CuCoreEngine<T>::GetClbitsText() {
  return ClbitsText(ClassicalBits);
}

template <class T>
std::string CuCoreEngine<T>::GetClassicalRegisterText() {
  return ClassicalRegisterText(ClassicalBits);
}

#define ZENTRIX_INSTANTIATE_CU_MEASUREMENT(T)                                               \
  template T CuCoreEngine<T>::SiteProbability(size_t, size_t);                             \
  template void CuCoreEngine<T>::CanonicalizeRange(size_t, size_t, size_t);                \
  template void CuCoreEngine<T>::RestoreCanonicalForm();                                   \
  template int CuCoreEngine<T>::MeasureQubit(size_t, size_t);                              \
  template void CuCoreEngine<T>::Measurequbits(std::vector<size_t>, std::vector<size_t>); \
  template void CuCoreEngine<T>::ResetQubit(size_t);                                       \
  template long CuCoreEngine<T>::GetClbit(size_t);                                         \
  template void CuCoreEngine<T>::SetClbit(size_t, long);                                   \
  template std::string CuCoreEngine<T>::GetClbitsText();                                   \
  template std::string CuCoreEngine<T>::GetClassicalRegisterText();

ZENTRIX_INSTANTIATE_CU_MEASUREMENT(float)
ZENTRIX_INSTANTIATE_CU_MEASUREMENT(double)

}  // namespace zentrix
