#pragma once
// Plain state-vector simulation, the independent reference for the engine
// tests: qubit q is bit q of an amplitude's index.
#include <Eigen/Core>
#include <Eigen/QR>

#include <complex>
#include <cstddef>
#include <random>
#include <string>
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

  // Basis states of the gate are 4*b3 + 2*b2 + b1, b1 the value of qubit first.
  void Apply(const Eigen::Matrix<std::complex<double>, 8, 8>& gate, size_t first, size_t second, size_t third) {
    const size_t bits[3] = {size_t{1} << first, size_t{1} << second, size_t{1} << third};
    for (size_t i = 0; i < amplitudes_.size(); ++i) {
      if (i & (bits[0] | bits[1] | bits[2])) continue;
      size_t index[8];
      Eigen::Matrix<std::complex<double>, 8, 1> in;
      for (size_t k = 0; k < 8; ++k) {
        index[k] = i | ((k & 1) ? bits[0] : 0) | ((k & 2) ? bits[1] : 0) | ((k & 4) ? bits[2] : 0);
        in(static_cast<Eigen::Index>(k)) = amplitudes_[index[k]];
      }
      const Eigen::Matrix<std::complex<double>, 8, 1> out = gate * in;
      for (size_t k = 0; k < 8; ++k) amplitudes_[index[k]] = out(static_cast<Eigen::Index>(k));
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

// Outcome probabilities of the listed qubits: bit t of an outcome is qubits[t].
inline std::vector<double> MarginalProbabilities(const Amplitudes& psi, const std::vector<size_t>& qubits) {
  std::vector<double> out(size_t{1} << qubits.size(), 0.0);
  for (size_t i = 0; i < psi.size(); ++i) {
    size_t x = 0;
    for (size_t t = 0; t < qubits.size(); ++t) x |= ((i >> qubits[t]) & 1u) << t;
    out[x] += std::norm(psi[i]);
  }
  return out;
}

// Reduced density matrix of the listed qubits (same outcome order): rho[x][y] sums
// psi(x, rest) conj(psi(y, rest)) over the other qubits' values.
inline std::vector<Amplitudes> ReducedDensityMatrix(const Amplitudes& psi, const std::vector<size_t>& qubits) {
  const size_t m = size_t{1} << qubits.size();
  size_t listedMask = 0;
  for (size_t q : qubits) listedMask |= size_t{1} << q;
  std::vector<Amplitudes> rho(m, Amplitudes(m));
  for (size_t i = 0; i < psi.size(); ++i) {
    for (size_t j = 0; j < psi.size(); ++j) {
      if ((i & ~listedMask) != (j & ~listedMask)) continue;
      size_t x = 0;
      size_t y = 0;
      for (size_t t = 0; t < qubits.size(); ++t) {
        x |= ((i >> qubits[t]) & 1u) << t;
        y |= ((j >> qubits[t]) & 1u) << t;
      }
      rho[x][y] += psi[i] * std::conj(psi[j]);
    }
  }
  return rho;
}

// <psi|P|psi> with letter pauli[L-1-t] on qubits[t].
inline std::complex<double> PauliExpectation(const Amplitudes& psi, const std::vector<size_t>& qubits,
                                             const std::string& pauli) {
  const std::complex<double> i1(0, 1);
  Amplitudes applied = psi;
  for (size_t t = 0; t < qubits.size(); ++t) {
    const char letter = pauli[pauli.size() - 1 - t];
    const size_t bit = size_t{1} << qubits[t];
    Amplitudes next(applied.size());
    for (size_t k = 0; k < applied.size(); ++k) {
      const bool one = (k & bit) != 0;
      switch (letter) {
        case 'X': next[k ^ bit] = applied[k]; break;
        case 'Y': next[k ^ bit] = (one ? -i1 : i1) * applied[k]; break;
        case 'Z': next[k] = one ? -applied[k] : applied[k]; break;
        default: next[k] = applied[k]; break;
      }
    }
    applied = next;
  }
  std::complex<double> value = 0;
  for (size_t k = 0; k < psi.size(); ++k) value += std::conj(psi[k]) * applied[k];
  return value;
}

// |<a|b>|^2 of two statevectors.
inline double Fidelity(const Amplitudes& a, const Amplitudes& b) {
  std::complex<double> overlap = 0;
  for (size_t i = 0; i < a.size(); ++i) overlap += std::conj(a[i]) * b[i];
  return std::norm(overlap);
}

// The basis-state text of index i over n qubits: qubit n-1 first.
inline std::string BasisText(size_t i, size_t n) {
  std::string text(n, '0');
  for (size_t q = 0; q < n; ++q) text[n - 1 - q] = ((i >> q) & 1u) ? '1' : '0';
  return text;
}

// The largest distance between entries at the same index; 1e300 for lists of different lengths.
template <class Entry>
double MaxDistance(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return 1e300;
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// A density matrix as rows, against another.
inline double MaxDistance(const std::vector<Amplitudes>& a, const std::vector<Amplitudes>& b) {
  if (a.size() != b.size()) return 1e300;
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, MaxDistance(a[i], b[i]));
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
