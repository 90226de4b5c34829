// Measurement projects one site onto an outcome and re-splits the pairs around
// it, so the bonds describe the collapsed state; outcomes go to classical bits.
// A measurement of every qubit is drawn by one walk along the chain instead
// (backup_sampling.cpp), which gives the same outcomes and measured state.
#include <algorithm>
#include <cmath>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/classical_bits.hpp"
#include "engine/measurement_plan.hpp"
#include "engine/probability_weights.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
int CpuCoreEngine<T>::MeasureQubit(size_t position, size_t endPosition) {
  RequirePosition(position);
  // The weights are the site's with the bonds beside it, as the readouts read them: on a
  // chain cut at the cap a measurement draws what the readouts show, not the marginals of
  // a chain re-split first (which would put every cut into every outcome).
  int outcome = 0;
  T scale = T(1);
  const uint64_t shotOffset = shotNumber - shotBase;
  const bool guided = settings_.guide_enabled && shotNumber >= shotBase && shotOffset < guideStrings.size();
  if (guided && position < guideStrings[shotOffset].size()) {
    // The guide's last character belongs to position 0. The chosen outcome is
    // projected as it is, without rescaling.
    const std::string& guide = guideStrings[shotOffset];
    outcome = guide[guide.size() - 1 - position] == '0' ? 0 : 1;
  } else {
    // The weights are divided by their total: a truncated chain need not have norm 1.
    const T weights[2] = {GetSiteProbabilityWeight(position, 0), GetSiteProbabilityWeight(position, 1)};
    RequireUsableWeightTotal(weights[0] + weights[1]);
    const T p0 = weights[0] / (weights[0] + weights[1]);
    if (guided) {
      // No guide character for this position: the more probable outcome, 1 on a tie.
      outcome = p0 > T(1) - p0 ? 0 : 1;
    } else {
      outcome = p0 > uniformDistribution(random_generator_) ? 0 : 1;
    }
    scale = T(1) / std::sqrt(weights[outcome]);
  }

  // The projector diag(scale, 0) or diag(0, scale), without a matrix for it.
  auto& components = state_.tensors[position].components;
  components[static_cast<size_t>(outcome)] *= scale;
  components[static_cast<size_t>(1 - outcome)] *= T(0);
  if (numQubits > 1) CanonicalizeRange(position, std::min(endPosition, numQubits - 1));
  return outcome;
}

template <class T>
void CpuCoreEngine<T>::Measurequbits(std::vector<size_t> qubits, std::vector<size_t> clbits) {
  std::vector<MeasurementStep>& steps = measurement_steps_;
  PlanMeasurements(qubits, clbits, classicalBits.size(), numQubits, state_.QubitSequenceVector, steps);
  if (steps.size() == numQubits && CanDrawBasisState(state_)) {
    // Every qubit: the measured state is a basis state, and one walk along the chain draws
    // it without re-splitting every pair. On a chain cut at the cap the walk reads the
    // chain as the readouts do, site by site with the bonds beside it, so the outcomes
    // agree with the readouts; a re-split first would put every cut into every outcome.
    const DrawnBasisState drawn = DrawBasisState(state_);
    InstallBasisState(state_, drawn);
    for (const MeasurementStep& step : steps) classicalBits[step.clbit] = drawn.outcomes[step.position];
    return;
  }
  for (size_t l = 0; l < steps.size(); ++l) {
    const size_t end = l + 1 < steps.size() ? steps[l + 1].position : numQubits - 1;
    classicalBits[steps[l].clbit] = MeasureQubit(steps[l].position, end);
  }
}

template <class T>
void CpuCoreEngine<T>::ResetQubit(size_t position) {
  RequirePosition(position);
  if (MeasureQubit(position, numQubits - 1) == 1) ApplyX(position);
}

template <class T>
long CpuCoreEngine<T>::GetClbit(size_t index) {
  if (index >= classicalBits.size()) throw RunTimeError("Invalid classical bit list.");
  return classicalBits[index];
}

template <class T>
void CpuCoreEngine<T>::SetClbit(size_t index, long value) {
  if (index >= classicalBits.size()) throw RunTimeError("Invalid classical bit list.");
  classicalBits[index] = value;
}

template <class T>
std::string CpuCoreEngine<T>::GetClbitsText() {
  return ClbitsText(classicalBits);
}

template <class T>
std::string CpuCoreEngine<T>::GetClassicalRegisterText() {
  return ClassicalRegisterText(classicalBits);
}

#define ZENTRIX_INSTANTIATE_MEASUREMENT(T)                                                   \
  template int CpuCoreEngine<T>::MeasureQubit(size_t, size_t);                              \
  template void CpuCoreEngine<T>::Measurequbits(std::vector<size_t>, std::vector<size_t>);  \
  template void CpuCoreEngine<T>::ResetQubit(size_t);                                       \
  template long CpuCoreEngine<T>::GetClbit(size_t);                                         \
  template void CpuCoreEngine<T>::SetClbit(size_t, long);                                   \
  template std::string CpuCoreEngine<T>::GetClbitsText();                                   \
  template std::string CpuCoreEngine<T>::GetClassicalRegisterText();

ZENTRIX_INSTANTIATE_MEASUREMENT(float)
ZENTRIX_INSTANTIATE_MEASUREMENT(double)

}  // namespace zentrix
