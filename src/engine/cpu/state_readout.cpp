// Reading the state out of the chain: contraction of a block of positions, the
// statevector of all or some qubits, and single amplitudes.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/parallel_loop.hpp"
#include "engine/qubit_block.hpp"
#include "engine/qubit_maps.hpp"
#include "engine/state_norm.hpp"
#include "engine/listed_positions.hpp"
#include "engine/probability_weights.hpp"
#include "engine/query_memory.hpp"
#include "engine/finite_state.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/numeric_utilities.hpp"

namespace zentrix {

namespace {

template <class Derived>
double SquaredNormInDouble(const Eigen::MatrixBase<Derived>& values) {
  double sum = 0;
  for (Eigen::Index c = 0; c < values.cols(); ++c) {
    for (Eigen::Index r = 0; r < values.rows(); ++r) sum += std::norm(std::complex<double>(values(r, c)));
  }
  return sum;
}

}  // namespace

template <class T>
StackedBlock<T> CpuCoreEngine<T>::ContractBlock(size_t first, size_t last) const {
  RequireMemory(ContractionBytes(first, last));
  StackedBlock<T> block;
  const QubitTensor<T>& head = state_.tensors[first];
  block.left_rows = head.components[0].rows();
  block.width = last - first + 1;
  Matrix& stacked = block.matrix;
  stacked.resize(2 * block.left_rows, head.components[0].cols());
  stacked.topRows(block.left_rows) = head.components[0];
  stacked.bottomRows(block.left_rows) = head.components[1];
  if (first > 0 && !IsTrivialBond(state_.bonds[first - 1])) {
    const BondValues<T>& bond = state_.bonds[first - 1];
    for (Eigen::Index r = 0; r < stacked.rows(); ++r) stacked.row(r) *= bond[static_cast<size_t>(r % block.left_rows)];
  }
  auto scaleColumns = [](Matrix& m, const BondValues<T>& bond) {
    if (IsTrivialBond(bond)) return;
    for (Eigen::Index c = 0; c < m.cols(); ++c) m.col(c) *= bond[static_cast<size_t>(c)];
  };
  for (size_t e = first + 1; e <= last; ++e) {
    // The value at e becomes the new highest bit of the component index.
    scaleColumns(stacked, state_.bonds[e - 1]);
    const QubitTensor<T>& site = state_.tensors[e];
    Matrix grown(2 * stacked.rows(), site.components[0].cols());
    grown.topRows(stacked.rows()).noalias() = stacked * site.components[0];
    grown.bottomRows(stacked.rows()).noalias() = stacked * site.components[1];
    stacked.swap(grown);
  }
  if (last + 1 < numQubits) scaleColumns(stacked, state_.bonds[last]);
  return block;
}

template <class T>
QubitTensor<T> CpuCoreEngine<T>::ContractRange(const std::vector<size_t>& positions) const {
  if (positions.empty()) throw std::logic_error("ContractRange needs at least one position");
  // The block runs from the smallest to the largest listed position; the
  // engine is never changed, whatever the order of the list.
  const auto [first, last] = std::minmax_element(positions.begin(), positions.end());
  RequirePosition(*last);
  const StackedBlock<T> block = ContractBlock(*first, *last);
  QubitTensor<T> result = state_.tensors[*first].EmptyLike();
  const size_t count = size_t{1} << block.width;
  result.components.resize(count);
  // Component j of the tensor carries the block's first position in its most significant bit.
  ParallelFor(count, static_cast<size_t>(block.matrix.size()), [&](size_t j) {
    const auto row = static_cast<Eigen::Index>(ReverseBits(j, block.width)) * block.left_rows;
    result.components[j] = block.matrix.middleRows(row, block.left_rows);
  });
  return result;
}

template <class T>
std::vector<std::complex<double>> CpuCoreEngine<T>::GetStatevector() {
  if (numQubits > kStatevectorQubitLimit) {
    throw RunTimeError("State Vector is supported only for " + std::to_string(kStatevectorQubitLimit) +
                       " qubits or less.");
  }
  if (state_.tensors.size() != numQubits) throw RunTimeError("The engine holds no state.");
  // The chain is read in the order it holds: exchanges to the standard order would cut it
  // again under the cap and change the state the run holds.
  SettleQubitOrder();
  if (numQubits == 0) return {std::complex<double>(1.0, 0.0)};
  RequireReadoutMemory("statevector", [&] {
    return CheckedSum(ContractionBytes(0, numQubits - 1),
                      CheckedProduct(CheckedPowerOfTwo(numQubits), sizeof(std::complex<double>)));
  });
  const StackedBlock<T> block = ContractBlock(0, numQubits - 1);

  std::vector<std::complex<double>> amplitudes;
  try {
    amplitudes.resize(size_t{1} << numQubits);
  } catch (const std::exception&) {
    throw RunTimeError("Insufficient memory for the statevector operation");
  }
  const double squaredNorm = SquaredNormInDouble(block.matrix);
  // Bit p of the block's component index is the value at position p, which holds qubit index[p].
  const std::vector<size_t>& index = state_.QubitIndexVector;
  ParallelFor(amplitudes.size(), amplitudes.size(), [&](size_t i) {
    amplitudes[QubitOrderIndex(i, index)] = Normalised(block.matrix(static_cast<Eigen::Index>(i), 0), squaredNorm);
  });
  return amplitudes;
}

template <class T>
std::vector<std::complex<double>> CpuCoreEngine<T>::GetQubitsStatevector(const std::vector<size_t>& qubits) {
  RestoreQubitOrder();
  const std::vector<size_t> positions = ListedPositions(qubits);
  const QubitBlock listed(positions);
  // Only a block of listed positions has one amplitude per outcome.
  if (!listed.IsConsecutive()) throw RunTimeError("Invalid qubit list.");
  size_t count = 0;
  RequireReadoutMemory("statevector", [&] {
    count = CheckedPowerOfTwo(listed.Width());
    return CheckedSum(ContractionBytes(listed.First(), listed.Last()),
                      CheckedProduct(count, sizeof(std::complex<double>) + sizeof(size_t)));
  });
  const StackedBlock<T> block = ContractBlock(listed.First(), listed.Last());

  std::vector<std::complex<double>> amplitudes;
  try {
    amplitudes.resize(count);
  } catch (const std::exception&) {
    throw RunTimeError("Insufficient memory for the statevector operation");
  }
  const std::vector<size_t> componentOf = listed.OutcomeBitsTable();
  // Scaled by the norm of the whole block, over both outer bond indices.
  const double squaredNorm = SquaredNormInDouble(block.matrix);
  // Bit t of an index is the t-th listed qubit; with outer bonds, the slice at bond index 0.
  ParallelFor(count, count, [&](size_t i) {
    amplitudes[i] = Normalised(block.matrix(static_cast<Eigen::Index>(componentOf[i]) * block.left_rows, 0),
                               squaredNorm);
  });
  return amplitudes;
}

template <class T>
std::complex<double> CpuCoreEngine<T>::GetAmplitude(const std::string& bits) {
  SettleQubitOrder();
  if (bits.size() != numQubits) {
    std::cerr << "Invalid measurement string" << std::endl;
    return 0.0;
  }
  if (bits.find_first_not_of("01") != std::string::npos) {
    std::cerr << "Invalid characters in measurement string" << std::endl;
    return 0.0;
  }
  // With a backup (a run with measurements), the state before the first measurement.
  const MpsState<T>& source = backupAvailable && backup_ ? *backup_ : state_;
  const size_t n = numQubits;
  auto cannotCalculate = []() {
    std::cerr << "Can't calculate amplitude." << std::endl;
    return std::complex<double>(0.0);
  };
  if (n == 0) return 1.0;
  if (source.tensors.size() != n || source.bonds.size() + 1 < n || source.QubitSequenceVector.size() != n) {
    return cannotCalculate();
  }
  // The string lists qubits from the highest; the value at each position comes from the qubit it holds.
  std::vector<int> valueAt(n);
  for (size_t q = 0; q < n; ++q) {
    const size_t position = source.QubitSequenceVector[q];
    if (position >= n) return cannotCalculate();
    valueAt[position] = bits[n - 1 - q] == '1' ? 1 : 0;
  }

  using RowVector = Eigen::Matrix<std::complex<T>, 1, Eigen::Dynamic>;
  const Matrix& first = source.tensors[0].components[valueAt[0]];
  if (first.rows() != 1) return cannotCalculate();
  RowVector running = first.row(0);
  for (size_t p = 1; p < n; ++p) {
    const BondValues<T>& bond = source.bonds[p - 1];
    const Matrix& next = source.tensors[p].components[valueAt[p]];
    if (bond.size() != static_cast<size_t>(running.size()) || next.rows() != running.size()) return cannotCalculate();
    for (Eigen::Index c = 0; c < running.size(); ++c) running(c) *= bond[static_cast<size_t>(c)];
    running = running * next;
  }
  // A state without a bond after its last position (an imported one) ends in the trivial bond.
  const BondValues<T> trivial{T(1)};
  const BondValues<T>& last = source.bonds.size() >= n ? source.bonds[n - 1] : trivial;
  if (last.size() != static_cast<size_t>(running.size())) return cannotCalculate();
  for (Eigen::Index c = 0; c < running.size(); ++c) running(c) *= last[static_cast<size_t>(c)];
  return Normalised(running(0), &source == backup_.get() ? BackupSquaredNorm() : StateSquaredNorm(source));
}

template <class T>
double CpuCoreEngine<T>::BackupSquaredNorm() const {
  // The backup never changes once made: its norm is worked out once per backup.
  if (backup_norm_.first != backup_) backup_norm_ = {backup_, StateSquaredNorm(*backup_)};
  return backup_norm_.second;
}

template <class T>
std::vector<size_t> CpuCoreEngine<T>::ListedPositions(const std::vector<size_t>& qubits) const {
  const std::vector<size_t> positions = zentrix::ListedPositions(qubits, numQubits, state_.QubitSequenceVector);
  RequirePosition(*std::max_element(positions.begin(), positions.end()));
  return positions;
}

template <class T>
size_t CpuCoreEngine<T>::ContractionBytes(size_t first, size_t last) const {
  RequirePosition(last);
  if (last - first + 1 >= 63) throw std::bad_alloc();
  const size_t leftRows = static_cast<size_t>(state_.tensors[first].components[0].rows());
  size_t previous = 0;
  size_t peak = 0;
  for (size_t e = first; e <= last; ++e) {
    // After position e: 2^(e-first+1) * leftRows rows, one column per value of the bond right of e.
    const size_t rows = CheckedProduct(CheckedPowerOfTwo(e - first + 1), leftRows);
    const size_t columns = static_cast<size_t>(state_.tensors[e].components[0].cols());
    const size_t bytes = CheckedProduct(CheckedProduct(rows, columns), sizeof(std::complex<T>));
    // Each step holds the block so far and the one it makes.
    peak = std::max(peak, CheckedSum(previous, bytes));
    previous = bytes;
  }
  return peak;
}

template <class T>
T CpuCoreEngine<T>::GetSiteProbabilityWeight(size_t position, size_t component) const {
  RequirePosition(position);
  const Matrix& weighed = state_.tensors[position].components.at(component);
  const bool hasLeft = position > 0;
  const bool hasRight = position + 1 < numQubits;
  // Squared norm of L(p-1) A[component] L(p), element by element without a copy.
  T weight = 0;
  for (Eigen::Index c = 0; c < weighed.cols(); ++c) {
    for (Eigen::Index r = 0; r < weighed.rows(); ++r) {
      std::complex<T> value = weighed(r, c);
      if (hasLeft) value *= state_.bonds[position - 1][static_cast<size_t>(r)];
      if (hasRight) value *= state_.bonds[position][static_cast<size_t>(c)];
      weight += value.real() * value.real() + value.imag() * value.imag();
    }
  }
  return weight;
}

template <class T>
void CpuCoreEngine<T>::RequireFiniteState() {
  RequireFiniteChain(state_);
}

#define ZENTRIX_INSTANTIATE_STATE_READOUT(T)                                                 \
  template QubitTensor<T> CpuCoreEngine<T>::ContractRange(const std::vector<size_t>&) const; \
  template StackedBlock<T> CpuCoreEngine<T>::ContractBlock(size_t, size_t) const;           \
  template std::vector<std::complex<double>> CpuCoreEngine<T>::GetStatevector();             \
  template std::vector<std::complex<double>> CpuCoreEngine<T>::GetQubitsStatevector(         \
      const std::vector<size_t>&);                                                           \
  template std::complex<double> CpuCoreEngine<T>::GetAmplitude(const std::string&);          \
  template std::vector<size_t> CpuCoreEngine<T>::ListedPositions(const std::vector<size_t>&) \
      const;                                                                                 \
  template size_t CpuCoreEngine<T>::ContractionBytes(size_t, size_t) const;                  \
  template double CpuCoreEngine<T>::BackupSquaredNorm() const;                               \
  template T CpuCoreEngine<T>::GetSiteProbabilityWeight(size_t, size_t) const;               \
  template void CpuCoreEngine<T>::RequireFiniteState();

ZENTRIX_INSTANTIATE_STATE_READOUT(float)
ZENTRIX_INSTANTIATE_STATE_READOUT(double)

}  // namespace zentrix
