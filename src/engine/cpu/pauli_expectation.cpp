// <psi|P|psi> for a Pauli string on a list of qubits: a transfer matrix is
// carried over the positions from the lowest to the highest listed one, the
// letters applied on the ket side, identity on unlisted positions between; only the
// block and its outer bonds are read, also after a cut (marginals.cpp says why).
#include <algorithm>
#include <cmath>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/probability_weights.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
std::complex<double> CpuCoreEngine<T>::GetPauliExpectationValue(const std::vector<size_t>& qubits,
                                                                const std::string& pauli) {
  SettleQubitOrder();
  const std::vector<size_t> positions = ListedPositions(qubits);
  // Read from the end: the last letter belongs to the first listed qubit; a longer string
  // contributes only its last letters.
  if (pauli.size() < qubits.size()) throw RunTimeError("Invalid Pauli operator.");
  const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
  const size_t lo = *lowest;
  const size_t hi = *highest;
  std::string letters(hi - lo + 1, 'I');
  for (size_t i = 0; i < positions.size(); ++i) letters[positions[i] - lo] = pauli[pauli.size() - 1 - i];

  // Beside <psi|P|psi>, the same walk without letters gives <psi|psi> over the block,
  // so the value is that of the normalised state.
  Matrix environment;
  Matrix normEnvironment;
  for (size_t p = lo; p <= hi; ++p) {
    // The site with the bond on its left, and at the block's end the one on its right.
    QubitTensor<T> ket = state_.tensors[p];
    if (p > 0) ket.MultiplyRowsByBond(state_.bonds[p - 1]);
    if (p == hi && p + 1 < numQubits) ket.MultiplyColumnsByBond(state_.bonds[p]);
    const QubitTensor<T> braAdjoint(ket.components[0].adjoint(), ket.components[1].adjoint(), maxBondDimension,
                                    settings_.threadCountA, settings_.threadCountB);
    QubitTensor<T> plain = ket;
    ket.ApplyPauli(letters[p - lo]);
    if (p > lo) {
      for (Matrix& component : ket.components) component = environment * component;
      for (Matrix& component : plain.components) component = normEnvironment * component;
    }
    braAdjoint.ContractSlices(ket, environment);
    braAdjoint.ContractSlices(plain, normEnvironment);
  }
  const std::complex<T> trace = environment.diagonal().sum();
  const double norm = static_cast<double>(normEnvironment.diagonal().sum().real());
  RequireUsableWeightTotal(std::isfinite(std::norm(std::complex<double>(trace))) ? norm : std::nan(""));
  const double divisor = NormalisingDivisor<T>(norm);
  if (divisor == 1.0) return std::complex<double>(trace.real(), trace.imag());
  return {InPrecision<T>(trace.real() / divisor), InPrecision<T>(trace.imag() / divisor)};
}

#define ZENTRIX_INSTANTIATE_PAULI_EXPECTATION(T) \
  template std::complex<double> CpuCoreEngine<T>::GetPauliExpectationValue(const std::vector<size_t>&, const std::string&);

ZENTRIX_INSTANTIATE_PAULI_EXPECTATION(float)
ZENTRIX_INSTANTIATE_PAULI_EXPECTATION(double)

}  // namespace zentrix
