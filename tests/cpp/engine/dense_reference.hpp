#pragma once
// Plain state-vector simulation, the independent reference for the engine
// tests: qubit q is bit q of an amplitude's index.
#include <Eigen/Dense>

#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace zentrix::testing {

using Amplitudes = std::vector<std::complex<double>>;

class DenseState {
 public:
  explicit DenseState(size_t qubits) : qubits_(qubits), amplitudes_(size_t{1} << qubits) { amplitudes_[0] = 1.0; }

  void Apply(const Eigen::Matrix2cd& gate, size_t qubit) {
    const size_t bit = size_t{1} << qubit;
    for (size_t i = 0; i < amplitudes_.size(); ++i) {
      if (i & bit) continue;
      const auto a0 = amplitudes_[i];
      const auto a1 = amplitudes_[i | bit];
      amplitudes_[i] = gate(0, 0) * a0 + gate(0, 1) * a1;
      amplitudes_[i | bit] = gate(1, 0) * a0 + gate(1, 1) * a1;
    }
  }

  // Basis states of the gate are 2*b2 + b1, b1 the value of qubit low.
  void Apply(const Eigen::Matrix4cd& gate, size_t low, size_t high) {
    const size_t lowBit = size_t{1} << low;
    const size_t highBit = size_t{1} << high;
    for (size_t i = 0; i < amplitudes_.size(); ++i) {
      if (i & (lowBit | highBit)) continue;
      const size_t index[4] = {i, i | lowBit, i | highBit, i | lowBit | highBit};
      Eigen::Vector4cd in;
      for (int k = 0; k < 4; ++k) in(k) = amplitudes_[index[k]];
      const Eigen::Vector4cd out = gate * in;
      for (int k = 0; k < 4; ++k) amplitudes_[index[k]] = out(k);
    }
  }

  // New qubit k is old qubit layout[k].
  void Relabel(const std::vector<size_t>& layout) {
    Amplitudes relabelled(amplitudes_.size());
    for (size_t i = 0; i < amplitudes_.size(); ++i) {
      size_t j = 0;
      for (size_t k = 0; k < qubits_; ++k) j |= ((i >> layout[k]) & 1u) << k;
      relabelled[j] = amplitudes_[i];
    }
    amplitudes_ = relabelled;
  }

  const Amplitudes& amplitudes() const { return amplitudes_; }
  size_t qubits() const { return qubits_; }

 private:
  size_t qubits_;
  Amplitudes amplitudes_;
};

inline double MaxDistance(const Amplitudes& a, const Amplitudes& b) {
  if (a.size() != b.size()) return 1e300;
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// Haar-distributed unitary: Q of the QR decomposition of a complex Gaussian
// matrix, with the phases of R's diagonal moved into Q.
template <int N>
Eigen::Matrix<std::complex<double>, N, N> RandomUnitary(std::mt19937_64& rng) {
  std::normal_distribution<double> normal;
  Eigen::Matrix<std::complex<double>, N, N> z;
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) z(r, c) = {normal(rng), normal(rng)};
  Eigen::HouseholderQR<Eigen::Matrix<std::complex<double>, N, N>> qr(z);
  Eigen::Matrix<std::complex<double>, N, N> q = qr.householderQ();
  const auto r = qr.matrixQR();
  for (int c = 0; c < N; ++c) q.col(c) *= r(c, c) / std::abs(r(c, c));
  return q;
}

}  // namespace zentrix::testing
