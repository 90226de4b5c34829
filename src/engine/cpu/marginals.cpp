// Outcome probabilities and reduced density matrices of a list of qubits; bit t
// of an outcome is the t-th listed qubit. Qubits on consecutive positions come
// from one contraction of their block. Across gaps, transfer matrices carried
// along the block trace the unlisted positions out, so a gap costs no factor
// of two (probabilities still sum a few gaps out of the block when that needs
// less memory).
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/cpu/parallel_loop.hpp"
#include "engine/cpu/query_memory.hpp"
#include "engine/cpu/qubit_block.hpp"
#include "engine/probability_weights.hpp"

namespace zentrix {

namespace {

// bytes(), or SIZE_MAX when the need cannot even be counted.
template <class Count>
size_t BytesOrMax(Count&& bytes) {
  try {
    return bytes();
  } catch (const std::bad_alloc&) {
    return SIZE_MAX;
  }
}

const char* const kProbabilities = "probabilities";
const char* const kDensityMatrix = "density matrix";

}  // namespace

template <class T>
void CpuCoreEngine<T>::GetProbabilities(const std::vector<size_t>& qubits, std::vector<double>& out) {
  RestoreQubitOrder();
  const std::vector<size_t> positions = ListedPositions(qubits);
  const QubitBlock listed(positions);
  std::vector<double> probabilities;
  // A few gaps are summed out of the block; across wide gaps transfer matrices need far less.
  const bool viaBlock =
      listed.IsConsecutive() ||
      BytesOrMax([&] { return ContractionBytes(listed.First(), listed.Last()); }) <=
          BytesOrMax([&] { return TracedMarginalBytes(positions, true); });
  if (!viaBlock) {
    RequireReadoutMemory(kProbabilities, [&] {
      return CheckedSum(TracedMarginalBytes(positions, true),
                        CheckedProduct(CheckedPowerOfTwo(positions.size()), sizeof(double)));
    });
    const std::vector<std::complex<double>> diagonal = TracedMarginal(positions, true);
    probabilities.resize(diagonal.size());
    for (size_t x = 0; x < diagonal.size(); ++x) probabilities[x] = diagonal[x].real();
    Normalise<T>(probabilities);
    out.swap(probabilities);
    return;
  }
  size_t outcomes = 0;
  size_t rests = 0;
  RequireReadoutMemory(kProbabilities, [&] {
    outcomes = CheckedPowerOfTwo(listed.ListedCount());
    rests = CheckedPowerOfTwo(listed.RestCount());
    const size_t rows = CheckedProduct(CheckedPowerOfTwo(listed.Width()),
                                       static_cast<size_t>(state.tensors[listed.First()].components[0].rows()));
    const size_t tableBytes = CheckedProduct(CheckedSum(outcomes, rests), sizeof(size_t));
    const size_t outputBytes = CheckedSum(CheckedProduct(outcomes, sizeof(double)), CheckedProduct(rows, sizeof(T)));
    return CheckedSum(ContractionBytes(listed.First(), listed.Last()), CheckedSum(tableBytes, outputBytes));
  });
  const StackedBlock<T> block = ContractBlock(listed.First(), listed.Last());
  const std::vector<size_t> outcomeBits = listed.OutcomeBitsTable();
  const std::vector<size_t> restBits = listed.RestBitsTable();

  // An outcome's probability is the squared norm of its components: their rows, over both
  // outer bond indices, and every value of the unlisted positions.
  const Eigen::Matrix<T, Eigen::Dynamic, 1> rowWeights = block.matrix.rowwise().squaredNorm();
  probabilities.resize(outcomes);
  ParallelFor(outcomes, static_cast<size_t>(rowWeights.size()), [&](size_t x) {
    double sum = 0;
    for (size_t r = 0; r < rests; ++r) {
      const auto row = static_cast<Eigen::Index>(outcomeBits[x] | restBits[r]) * block.leftRows;
      sum += rowWeights.segment(row, block.leftRows).sum();
    }
    probabilities[x] = sum;
  });
  Normalise<T>(probabilities);
  out.swap(probabilities);
}

template <class T>
void CpuCoreEngine<T>::GetDensityMatrix(const std::vector<size_t>& qubits,
                                        std::vector<std::vector<std::complex<double>>>& out) {
  RestoreQubitOrder();
  const std::vector<size_t> positions = ListedPositions(qubits);
  const QubitBlock listed(positions);
  // Rows of m entries, m = 2^k; the entries also pass through one flat table or the block's own matrix.
  size_t m = 0;
  RequireReadoutMemory(kDensityMatrix, [&] {
    m = CheckedPowerOfTwo(listed.ListedCount());
    const size_t rowBytes = CheckedSum(sizeof(std::vector<std::complex<double>>),
                                       CheckedProduct(m, sizeof(std::complex<double>)));
    const size_t outputBytes = CheckedProduct(m, rowBytes);
    if (!listed.IsConsecutive()) return CheckedSum(outputBytes, TracedMarginalBytes(positions, false));
    const size_t gramBytes = CheckedProduct(CheckedProduct(m, m), sizeof(std::complex<T>));
    return CheckedSum(ContractionBytes(listed.First(), listed.Last()),
                      CheckedSum(CheckedSum(outputBytes, gramBytes), CheckedProduct(m, sizeof(size_t))));
  });
  if (!listed.IsConsecutive()) {
    const std::vector<std::complex<double>> entries = TracedMarginal(positions, false);
    std::vector<std::vector<std::complex<double>>> rho(m);
    for (size_t x = 0; x < m; ++x) rho[x].assign(entries.begin() + x * m, entries.begin() + (x + 1) * m);
    NormaliseTrace<T>(rho);
    out.swap(rho);
    return;
  }
  // The block's own density matrix in the engine's precision, beside the output.
  const StackedBlock<T> block = ContractBlock(listed.First(), listed.Last());
  const std::vector<size_t> componentOf = listed.OutcomeBitsTable();

  // gram(j, k) = sum over both outer bond indices of M_j conj(M_k), M_j component j: one
  // Hermitian rank update per index a of the left bond, over the rows j * leftRows + a.
  const auto count = static_cast<Eigen::Index>(m);
  Matrix gram = Matrix::Zero(count, count);
  using StridedRows = Eigen::Map<const Matrix, 0, Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>>;
  for (Eigen::Index a = 0; a < block.leftRows; ++a) {
    const StridedRows slice(block.matrix.data() + a, count, block.matrix.cols(),
                            Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(block.matrix.rows(), block.leftRows));
    gram.template selfadjointView<Eigen::Lower>().rankUpdate(slice);
  }

  // Rows in outcome order, from the lower triangle; each row written by one thread.
  std::vector<std::vector<std::complex<double>>> rho(m, std::vector<std::complex<double>>(m));
  ParallelFor(m, m * m, [&](size_t x) {
    const auto j = static_cast<Eigen::Index>(componentOf[x]);
    for (size_t y = 0; y < m; ++y) {
      const auto k = static_cast<Eigen::Index>(componentOf[y]);
      const std::complex<T> entry = j >= k ? gram(j, k) : std::conj(gram(k, j));
      rho[x][y] = std::complex<double>(entry.real(), entry.imag());
    }
  });
  NormaliseTrace<T>(rho);
  out.swap(rho);
}

template <class T>
std::vector<std::complex<double>> CpuCoreEngine<T>::TracedMarginal(const std::vector<size_t>& positions,
                                                                   bool diagonalOnly) const {
  const QubitBlock block(positions);
  const size_t first = block.First();
  const size_t last = block.Last();
  const size_t k = positions.size();
  constexpr size_t kUnlisted = static_cast<size_t>(-1);
  std::vector<size_t> listIndexAt(block.Width(), kUnlisted);
  for (size_t t = 0; t < k; ++t) listIndexAt[positions[t] - first] = t;

  RequireMemory(TracedMarginalBytes(positions, diagonalOnly));
  const size_t outcomes = size_t{1} << k;
  const size_t entries = diagonalOnly ? outcomes : outcomes * outcomes;

  // Transfer matrix of outcome pair (x, y) over the listed positions passed so far (bit i
  // the i-th of them in chain order): rows on the bra side (y), columns on the ket side (x).
  // The bonds are multiplied into the sites, so the chain outside the block contributes
  // identities on both ends.
  const Eigen::Index leftRows = state.tensors[first].components[0].rows();
  std::vector<Matrix> transfer(1, Matrix::Identity(leftRows, leftRows));
  std::vector<size_t> outcomeBitOfPassed;
  for (size_t p = first; p <= last; ++p) {
    QubitTensor<T> site = state.tensors[p];
    if (p > 0) site.MultiplyRowsByBond(state.bonds[p - 1]);
    if (p == last && p + 1 < numQubits) site.MultiplyColumnsByBond(state.bonds[p]);
    const Matrix* ket = site.components.data();
    const Matrix bra[2] = {ket[0].adjoint(), ket[1].adjoint()};
    const size_t work = CheckedProduct(transfer.size(), static_cast<size_t>(ket[0].size() * ket[0].cols()));
    const size_t passed = outcomeBitOfPassed.size();
    if (listIndexAt[p - first] == kUnlisted) {
      ParallelFor(transfer.size(), work, [&](size_t i) {
        Matrix traced = bra[0] * transfer[i] * ket[0];
        traced.noalias() += bra[1] * transfer[i] * ket[1];
        transfer[i].swap(traced);
      });
      continue;
    }
    const size_t width = size_t{1} << passed;  // outcomes of the passed listed positions
    std::vector<Matrix> next(transfer.size() * (diagonalOnly ? 2 : 4));
    if (diagonalOnly) {
      ParallelFor(next.size(), work, [&](size_t j) {
        const size_t s = j / width;
        next[j].noalias() = bra[s] * transfer[j % width] * ket[s];
      });
    } else {
      // Entry x * width + y becomes (x | sx * width) * 2 * width + (y | sy * width).
      ParallelFor(next.size(), work, [&](size_t j) {
        const size_t x = j / (2 * width);
        const size_t y = j % (2 * width);
        next[j].noalias() = bra[y / width] * transfer[(x % width) * width + (y % width)] * ket[x / width];
      });
    }
    transfer.swap(next);
    outcomeBitOfPassed.push_back(listIndexAt[p - first]);
  }

  auto outcomeOf = [&](size_t passedIndex) {
    size_t outcome = 0;
    for (size_t i = 0; i < k; ++i) outcome |= ((passedIndex >> i) & 1u) << outcomeBitOfPassed[i];
    return outcome;
  };
  std::vector<std::complex<double>> result(entries);
  for (size_t j = 0; j < transfer.size(); ++j) {
    const std::complex<T> trace = transfer[j].trace();
    const size_t target = diagonalOnly ? outcomeOf(j) : outcomeOf(j / outcomes) * outcomes + outcomeOf(j % outcomes);
    result[target] = std::complex<double>(trace.real(), trace.imag());
  }
  return result;
}

template <class T>
size_t CpuCoreEngine<T>::TracedMarginalBytes(const std::vector<size_t>& positions, bool diagonalOnly) const {
  // Two generations of transfer matrices at the widest bond, and the result.
  const QubitBlock block(positions);
  const size_t outcomes = CheckedPowerOfTwo(positions.size());
  const size_t entries = diagonalOnly ? outcomes : CheckedProduct(outcomes, outcomes);
  size_t widest = static_cast<size_t>(state.tensors[block.First()].components[0].rows());
  for (size_t p = block.First(); p <= block.Last(); ++p) {
    widest = std::max(widest, static_cast<size_t>(state.tensors[p].components[0].cols()));
  }
  const size_t matrixBytes =
      CheckedSum(CheckedProduct(CheckedProduct(widest, widest), sizeof(std::complex<T>)), sizeof(Matrix) + 64);
  return CheckedSum(CheckedProduct(CheckedProduct(entries, 2), matrixBytes),
                    CheckedProduct(entries, sizeof(std::complex<double>)));
}

#define ZENTRIX_INSTANTIATE_MARGINALS(T)                                                              \
  template void CpuCoreEngine<T>::GetProbabilities(const std::vector<size_t>&, std::vector<double>&); \
  template void CpuCoreEngine<T>::GetDensityMatrix(const std::vector<size_t>&,                        \
                                                   std::vector<std::vector<std::complex<double>>>&);  \
  template std::vector<std::complex<double>> CpuCoreEngine<T>::TracedMarginal(const std::vector<size_t>&, bool) \
      const;                                                                                          \
  template size_t CpuCoreEngine<T>::TracedMarginalBytes(const std::vector<size_t>&, bool) const;

ZENTRIX_INSTANTIATE_MARGINALS(float)
ZENTRIX_INSTANTIATE_MARGINALS(double)

}  // namespace zentrix
