// The list queries of the GPU engine: the listed qubits' run of the chain is
// contracted on the device (ContractSiteRange, the engine only read, no site
// exchanged), read to the host in one transfer per slice, and the unlisted
// positions inside it are summed or traced out there. Bit t of an outcome is
// the t-th listed qubit, as in the CPU engine, with the same refusals.
#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <utility>

#include "cuda/cuda_device.hpp"
#include "cuda/device_errors.hpp"
#include "cuda/device_leaf.hpp"
#include "engine/qubit_block.hpp"
#include "engine/traced_marginal.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "engine/finite_state.hpp"
#include "engine/listed_positions.hpp"
#include "engine/probability_weights.hpp"
#include "engine/query_memory.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/numeric_utilities.hpp"

namespace zentrix {

namespace {

template <class T>
using HostMatrix = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>;

template <class T>
std::vector<T> BondToHost(const CuRealVector<T>& bond) {
  std::vector<T> values(bond.GetSize());
  if (!values.empty()) {
    CheckDevice(leaf::Memcpy(values.data(), bond.GetData(), values.size() * sizeof(T), CopyKind::DeviceToHost));
  }
  return values;
}

// The norm's environment carried over one site: the sum over its components c of
// (c diag(right))^H environment (c diag(right)), in double as the CPU engine computes it.
template <class T>
void CarryNorm(Eigen::MatrixXcd& environment, const std::array<HostMatrix<T>, 2>& components,
               const std::vector<T>& right) {
  Eigen::MatrixXcd next;
  for (const HostMatrix<T>& component : components) {
    Eigen::MatrixXcd weighted = component.template cast<std::complex<double>>();
    for (Eigen::Index c = 0; c < weighted.cols(); ++c) weighted.col(c) *= static_cast<double>(right[static_cast<size_t>(c)]);
    const Eigen::MatrixXcd term = weighted.adjoint() * environment * weighted;
    next = next.size() == 0 ? term : Eigen::MatrixXcd(next + term);
  }
  environment = std::move(next);
}

template <class T>
HostMatrix<T> ToHost(const CuComplexMatrix<T>& matrix) {
  HostMatrix<T> host(static_cast<Eigen::Index>(matrix.GetRows()), static_cast<Eigen::Index>(matrix.GetCols()));
  if (host.size() != 0) {
    CheckDevice(leaf::Memcpy(host.data(), matrix.GetData(), static_cast<size_t>(host.size()) * sizeof(std::complex<T>),
                             CopyKind::DeviceToHost));
  }
  return host;
}

// In the engine's precision, as the CPU engine sums a component.
template <class T>
T SquaredNorm(const HostMatrix<T>& m) {
  return m.squaredNorm();
}

}  // namespace

template <class T>
size_t CuCoreEngine<T>::RunBytes(size_t first, size_t last) const {
  if (last >= Sites.size() || first > last) throw RunTimeError("Invalid qubit list.");
  if (last - first + 1 >= 63) throw std::bad_alloc();
  const size_t leftRows = Sites[first]->Slices.at(0)->GetRows();
  size_t previous = 0;
  size_t peak = 0;
  for (size_t p = first; p <= last; ++p) {
    // After site p: 2^(p - first + 1) slices of leftRows rows and the columns of site p.
    const size_t columns = Sites[p]->Slices.at(0)->GetCols();
    const size_t bytes = CheckedProduct(CheckedProduct(CheckedPowerOfTwo(p - first + 1), CheckedProduct(leftRows, columns)),
                                        sizeof(std::complex<T>));
    peak = std::max(peak, CheckedSum(previous, bytes));
    previous = bytes;
  }
  // The run's copy on the host.
  return CheckedSum(peak, previous);
}

template <class T>
std::vector<Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>> CuCoreEngine<T>::HostRun(size_t first,
                                                                                                      size_t last) {
  const ScopedCudaDevice current(device_);
  Site run = ContractSiteRange(first, last);
  const size_t width = last - first + 1;
  // Component c has position first + u in bit u; the run's slice has it in bit width - 1 - u.
  std::vector<HostMatrix<T>> components(size_t{1} << width);
  for (size_t c = 0; c < components.size(); ++c) components[c] = ToHost(*run.GetSlice(ReverseBits(c, width)));
  return components;
}

template <class T>
std::array<Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>, 2> CuCoreEngine<T>::HostSite(size_t p,
                                                                                                       size_t last) {
  const ScopedCudaDevice current(device_);
  std::array<HostMatrix<T>, 2> ket = {ToHost(*Sites[p]->GetSlice(0)), ToHost(*Sites[p]->GetSlice(1))};
  if (p > 0) {
    const std::vector<T> left = BondToHost(*Bonds[p - 1]);
    for (auto& k : ket) {
      for (Eigen::Index r = 0; r < k.rows(); ++r) k.row(r) *= left.at(static_cast<size_t>(r));
    }
  }
  if (p == last && p + 1 < NumQubits) {
    const std::vector<T> right = BondToHost(*Bonds[p]);
    for (auto& k : ket) {
      for (Eigen::Index c = 0; c < k.cols(); ++c) k.col(c) *= right.at(static_cast<size_t>(c));
    }
  }
  return ket;
}

template <class T>
size_t CuCoreEngine<T>::TracedMarginalBytes(const std::vector<size_t>& positions, bool diagonalOnly) const {
  // Two generations of transfer matrices at the widest bond, and the result.
  const QubitBlock block(positions);
  const size_t outcomes = CheckedPowerOfTwo(positions.size());
  const size_t entries = diagonalOnly ? outcomes : CheckedProduct(outcomes, outcomes);
  size_t widest = Sites[block.First()]->Slices.at(0)->GetRows();
  for (size_t p = block.First(); p <= block.Last(); ++p) widest = std::max(widest, Sites[p]->Slices.at(0)->GetCols());
  const size_t matrixBytes =
      CheckedSum(CheckedProduct(CheckedProduct(widest, widest), sizeof(std::complex<T>)), sizeof(HostMatrix<T>) + 64);
  return CheckedSum(CheckedProduct(CheckedProduct(entries, 2), matrixBytes),
                    CheckedProduct(entries, sizeof(std::complex<double>)));
}

template <class T>
std::vector<std::complex<double>> CuCoreEngine<T>::TracedMarginal(const std::vector<size_t>& positions,
                                                                  bool diagonalOnly) {
  const QubitBlock block(positions);
  if (block.Last() >= Sites.size()) throw RunTimeError("Invalid qubit list.");
  const auto leftRows = static_cast<Eigen::Index>(Sites[block.First()]->Slices.at(0)->GetRows());
  auto siteAt = [&](size_t p, size_t last) { return HostSite(p, last); };
  auto inOrder = [](size_t n, size_t, auto&& body) {
    for (size_t i = 0; i < n; ++i) body(i);
  };
  return TracedMarginalOfRun<T>(positions, diagonalOnly, leftRows, siteAt, inOrder);
}

template <class T>
std::vector<std::complex<double>> CuCoreEngine<T>::GetQubitsStatevector(const std::vector<size_t>& qubits) {
  RestoreQubitOrder();
  const std::vector<size_t> positions = ListedPositions(qubits, NumQubits, QubitSequenceVector);
  const QubitBlock listed(positions);
  // Only a run of listed positions has one amplitude per outcome.
  if (!listed.IsConsecutive()) throw RunTimeError("Invalid qubit list.");
  size_t count = 0;
  RequireReadoutMemory("statevector", [&] {
    count = CheckedPowerOfTwo(listed.Width());
    return CheckedSum(RunBytes(listed.First(), listed.Last()),
                      CheckedProduct(count, sizeof(std::complex<double>) + sizeof(size_t)));
  });
  const auto components = HostRun(listed.First(), listed.Last());
  double squaredNorm = 0;
  for (const auto& component : components) squaredNorm += SquaredNorm<T>(component);
  const std::vector<size_t> componentOf = listed.OutcomeBitsTable();
  std::vector<std::complex<double>> amplitudes(count);
  // With outer bonds, the element at bond index 0 on both sides.
  for (size_t i = 0; i < count; ++i) amplitudes[i] = Normalised(components[componentOf[i]](0, 0), squaredNorm);
  return amplitudes;
}

template <class T>
void CuCoreEngine<T>::GetProbabilities(const std::vector<size_t>& qubits, std::vector<double>& out) {
  ApplyPendingLayout();
  const std::vector<size_t> positions = ListedPositions(qubits, NumQubits, QubitSequenceVector);
  const QubitBlock listed(positions);
  if (!listed.IsConsecutive()) {
    // Across gaps, transfer matrices: no factor of two per unlisted position.
    RequireReadoutMemory("probabilities", [&] { return TracedMarginalBytes(positions, true); });
    const std::vector<std::complex<double>> diagonal = TracedMarginal(positions, true);
    std::vector<double> probabilities(diagonal.size());
    for (size_t x = 0; x < diagonal.size(); ++x) probabilities[x] = diagonal[x].real();
    Normalise<T>(probabilities);
    out.swap(probabilities);
    return;
  }
  size_t outcomes = 0;
  size_t rests = 0;
  RequireReadoutMemory("probabilities", [&] {
    outcomes = CheckedPowerOfTwo(listed.ListedCount());
    rests = CheckedPowerOfTwo(listed.RestCount());
    const size_t tableBytes = CheckedProduct(CheckedSum(outcomes, rests), sizeof(size_t));
    return CheckedSum(RunBytes(listed.First(), listed.Last()),
                      CheckedSum(tableBytes, CheckedProduct(outcomes, sizeof(double))));
  });
  const auto components = HostRun(listed.First(), listed.Last());
  const std::vector<size_t> outcomeBits = listed.OutcomeBitsTable();
  const std::vector<size_t> restBits = listed.RestBitsTable();
  // An outcome's probability is the squared norm of its components over both outer
  // bond indices and every value of the unlisted positions.
  std::vector<double> probabilities(outcomes, 0.0);
  for (size_t x = 0; x < outcomes; ++x) {
    for (size_t r = 0; r < rests; ++r) probabilities[x] += SquaredNorm<T>(components[outcomeBits[x] | restBits[r]]);
  }
  Normalise<T>(probabilities);
  out.swap(probabilities);
}

template <class T>
void CuCoreEngine<T>::GetDensityMatrix(const std::vector<size_t>& qubits,
                                       std::vector<std::vector<std::complex<double>>>& out) {
  ApplyPendingLayout();
  const std::vector<size_t> positions = ListedPositions(qubits, NumQubits, QubitSequenceVector);
  const QubitBlock listed(positions);
  if (!listed.IsConsecutive()) {
    size_t outcomes = 0;
    RequireReadoutMemory("density matrix", [&] {
      outcomes = CheckedPowerOfTwo(listed.ListedCount());
      const size_t rowBytes = CheckedSum(sizeof(std::vector<std::complex<double>>),
                                         CheckedProduct(outcomes, sizeof(std::complex<double>)));
      return CheckedSum(TracedMarginalBytes(positions, false), CheckedProduct(outcomes, rowBytes));
    });
    const std::vector<std::complex<double>> entries = TracedMarginal(positions, false);
    std::vector<std::vector<std::complex<double>>> rho(outcomes);
    for (size_t x = 0; x < outcomes; ++x) rho[x].assign(entries.begin() + x * outcomes, entries.begin() + (x + 1) * outcomes);
    NormaliseTrace<T>(rho);
    out.swap(rho);
    return;
  }
  size_t m = 0;
  size_t rests = 0;
  RequireReadoutMemory("density matrix", [&] {
    m = CheckedPowerOfTwo(listed.ListedCount());
    rests = CheckedPowerOfTwo(listed.RestCount());
    const size_t rowBytes =
        CheckedSum(sizeof(std::vector<std::complex<double>>), CheckedProduct(m, sizeof(std::complex<double>)));
    return CheckedSum(RunBytes(listed.First(), listed.Last()), CheckedProduct(m, rowBytes));
  });
  const auto components = HostRun(listed.First(), listed.Last());
  const std::vector<size_t> outcomeBits = listed.OutcomeBitsTable();
  const std::vector<size_t> restBits = listed.RestBitsTable();
  // rho(x, y) = sum over the unlisted values r of the trace of M(x, r) M(y, r)^dagger:
  // the outer bond indices and the unlisted positions are traced out.
  std::vector<std::vector<std::complex<double>>> rho(m, std::vector<std::complex<double>>(m));
  for (size_t x = 0; x < m; ++x) {
    for (size_t y = 0; y <= x; ++y) {
      std::complex<T> entry(0);
      for (size_t r = 0; r < rests; ++r) {
        const auto& ket = components[outcomeBits[x] | restBits[r]];
        const auto& bra = components[outcomeBits[y] | restBits[r]];
        entry += (ket.array() * bra.array().conjugate()).sum();
      }
      rho[x][y] = std::complex<double>(entry.real(), entry.imag());
      rho[y][x] = std::conj(rho[x][y]);
    }
  }
  NormaliseTrace<T>(rho);
  out.swap(rho);
}

template <class T>
std::complex<double> CuCoreEngine<T>::GetAmplitude(const std::string& bits) {
  ApplyPendingLayout();
  if (bits.size() != NumQubits) {
    std::cerr << "Invalid measurement string" << std::endl;
    return 0.0;
  }
  if (bits.find_first_not_of("01") != std::string::npos) {
    std::cerr << "Invalid characters in measurement string" << std::endl;
    return 0.0;
  }
  auto cannotCalculate = []() {
    std::cerr << "Can't calculate amplitude." << std::endl;
    return std::complex<double>(0.0);
  };
  const size_t n = NumQubits;
  if (n == 0) return 1.0;
  // With a backup (a run with measurements), the state before the first measurement.
  const auto& sites = BackupFlag ? BackupSites : Sites;
  const auto& bonds = BackupFlag ? BackupBonds : Bonds;
  const auto& sequence = BackupFlag ? BackupQubitSequenceVector : QubitSequenceVector;
  if (sites.size() != n || bonds.size() + 1 < n || sequence.size() != n) return cannotCalculate();
  // The string lists qubits from the highest; the value at each position comes from the qubit it holds.
  std::vector<size_t> valueAt(n);
  for (size_t q = 0; q < n; ++q) {
    if (sequence[q] >= n) return cannotCalculate();
    valueAt[sequence[q]] = bits[n - 1 - q] == '1' ? 1 : 0;
  }
  const ScopedCudaDevice current(device_);
  // Both components of every site are read: the amplitude takes the chosen one, and the
  // chain's squared norm (the environment carried site by site, in double as the CPU
  // engine computes it) divides it, so truncated states read as the CPU engine reads them.
  Eigen::MatrixXcd environment = Eigen::MatrixXcd::Ones(1, 1);
  const std::vector<T> trivial{T(1)};
  std::array<HostMatrix<T>, 2> site = {ToHost(*sites[0]->GetSlice(0)), ToHost(*sites[0]->GetSlice(1))};
  HostMatrix<T> running = site[valueAt[0]];
  if (running.rows() != 1) return cannotCalculate();
  for (size_t p = 1; p <= n; ++p) {
    // A state without a bond after its last position (an imported one) ends in the trivial bond.
    const std::vector<T> bond = p - 1 < bonds.size() ? BondToHost(*bonds[p - 1]) : trivial;
    if (bond.size() != static_cast<size_t>(running.cols()) || bond.size() != static_cast<size_t>(site[0].cols()) ||
        site[1].cols() != site[0].cols()) {
      return cannotCalculate();
    }
    CarryNorm<T>(environment, site, bond);
    for (Eigen::Index c = 0; c < running.cols(); ++c) running.col(c) *= bond[static_cast<size_t>(c)];
    if (p == n) break;
    site = {ToHost(*sites[p]->GetSlice(0)), ToHost(*sites[p]->GetSlice(1))};
    if (site[valueAt[p]].rows() != running.cols()) return cannotCalculate();
    running = (running * site[valueAt[p]]).eval();
  }
  return Normalised(running(0, 0), std::abs(environment.trace().real()));
}

template <class T>
std::complex<double> CuCoreEngine<T>::GetPauliExpectationValue(const std::vector<size_t>& qubits,
                                                               const std::string& pauli) {
  ApplyPendingLayout();
  const std::vector<size_t> positions = ListedPositions(qubits, NumQubits, QubitSequenceVector);
  // Read from the end: the last letter belongs to the first listed qubit; a longer string
  // contributes only its last letters.
  if (pauli.size() < qubits.size()) throw RunTimeError("Invalid Pauli operator.");
  const QubitBlock block(positions);
  const size_t lo = block.First();
  const size_t hi = block.Last();
  if (hi >= Sites.size()) throw RunTimeError("Invalid qubit list.");
  std::string letters(hi - lo + 1, 'I');
  for (size_t i = 0; i < positions.size(); ++i) letters[positions[i] - lo] = pauli[pauli.size() - 1 - i];

  // Transfer matrices carried over the run, one with the letters on the ket side and
  // one without, whose trace is the run's norm: the value is that of the normalised state.
  HostMatrix<T> environment;
  HostMatrix<T> normEnvironment;
  for (size_t p = lo; p <= hi; ++p) {
    // The site with the bond on its left, and at the run's end the one on its right.
    std::array<HostMatrix<T>, 2> ket = HostSite(p, hi);
    const HostMatrix<T> bra[2] = {ket[0].adjoint(), ket[1].adjoint()};
    HostMatrix<T> plain[2] = {ket[0], ket[1]};
    switch (letters[p - lo]) {
      case 'X':
      case 'x':
        std::swap(ket[0], ket[1]);
        break;
      case 'Y':
      case 'y':
        ket[0] *= std::complex<T>(0, 1);
        ket[1] *= std::complex<T>(0, -1);
        std::swap(ket[0], ket[1]);
        break;
      case 'Z':
      case 'z':
        ket[1] *= T(-1);
        break;
      default:
        break;
    }
    if (p > lo) {
      for (auto& k : ket) k = (environment * k).eval();
      for (auto& k : plain) k = (normEnvironment * k).eval();
    }
    environment = bra[0] * ket[0] + bra[1] * ket[1];
    normEnvironment = bra[0] * plain[0] + bra[1] * plain[1];
  }
  const std::complex<T> trace = environment.trace();
  const double norm = static_cast<double>(normEnvironment.trace().real());
  RequireUsableWeightTotal(std::isfinite(std::norm(std::complex<double>(trace))) ? norm : std::nan(""));
  const double divisor = NormalisingDivisor<T>(norm);
  if (divisor == 1.0) return std::complex<double>(trace.real(), trace.imag());
  return {InPrecision<T>(trace.real() / divisor), InPrecision<T>(trace.imag() / divisor)};
}

// RequireFiniteChain's rule, with each position's squared entries summed on the device.
template <class T>
void CuCoreEngine<T>::RequireFiniteState() {
  const ScopedCudaDevice current(device_);
  ChainWeightCheck check;
  for (const auto& site : Sites) {
    double total = 0;
    for (const auto& slice : site->Slices) {
      Matrix squares(Context.get());
      slice->ElementwiseMultiply(slice->Conjugate(), squares);
      total += static_cast<double>(squares.Sum().x);
    }
    check.Add(total);
  }
  for (const auto& bond : Bonds) {
    double total = 0;
    for (T value : BondToHost(*bond)) total += static_cast<double>(value) * static_cast<double>(value);
    check.Add(total);
  }
  check.RequireNormalisable<T>();
}

#define ZENTRIX_INSTANTIATE_CU_STATE_QUERIES(T)                                                              \
  template size_t CuCoreEngine<T>::RunBytes(size_t, size_t) const;                                          \
  template size_t CuCoreEngine<T>::TracedMarginalBytes(const std::vector<size_t>&, bool) const;             \
  template std::vector<std::complex<double>> CuCoreEngine<T>::TracedMarginal(const std::vector<size_t>&, bool); \
  template std::array<Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>, 2> CuCoreEngine<T>::HostSite( \
      size_t, size_t);                                                                                       \
  template std::vector<Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>> CuCoreEngine<T>::HostRun( \
      size_t, size_t);                                                                                       \
  template std::vector<std::complex<double>> CuCoreEngine<T>::GetQubitsStatevector(const std::vector<size_t>&); \
  template void CuCoreEngine<T>::GetProbabilities(const std::vector<size_t>&, std::vector<double>&);          \
  template void CuCoreEngine<T>::GetDensityMatrix(const std::vector<size_t>&,                                 \
                                                  std::vector<std::vector<std::complex<double>>>&);           \
  template std::complex<double> CuCoreEngine<T>::GetAmplitude(const std::string&);                          \
  template void CuCoreEngine<T>::RequireFiniteState();                                                      \
  template std::complex<double> CuCoreEngine<T>::GetPauliExpectationValue(const std::vector<size_t>&,       \
                                                                          const std::string&);

ZENTRIX_INSTANTIATE_CU_STATE_QUERIES(float)
ZENTRIX_INSTANTIATE_CU_STATE_QUERIES(double)

}  // namespace zentrix
