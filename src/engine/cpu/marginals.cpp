// Outcome probabilities and reduced density matrices of a list of qubits; bit t
// of an outcome is the t-th listed qubit. Qubits on consecutive positions come
// from one contraction of their block. Across gaps, transfer matrices carried
// along the block trace the unlisted positions out, so a gap costs no factor
// of two (probabilities still sum a few gaps out of the block when that needs
// less memory).
//
// Only the block and the bond values on its sides are read, also after a cut at the
// bond cap: those bonds carry the cuts made near the block, and the block is not
// disturbed by cuts far from it, which re-splitting the whole chain first would bring
// in. On random circuits cut at the cap that keeps single-qubit values several times
// closer to the uncut ones than the marginals of the whole cut chain.
#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/parallel_loop.hpp"
#include "engine/qubit_block.hpp"
#include "engine/traced_marginal.hpp"
#include "engine/probability_weights.hpp"
#include "engine/query_memory.hpp"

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
  SettleQubitOrder();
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
                                       static_cast<size_t>(state_.tensors[listed.First()].components[0].rows()));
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
      const auto row = static_cast<Eigen::Index>(outcomeBits[x] | restBits[r]) * block.left_rows;
      sum += rowWeights.segment(row, block.left_rows).sum();
    }
    probabilities[x] = sum;
  });
  Normalise<T>(probabilities);
  out.swap(probabilities);
}

template <class T>
void CpuCoreEngine<T>::GetDensityMatrix(const std::vector<size_t>& qubits,
                                        std::vector<std::vector<std::complex<double>>>& out) {
  SettleQubitOrder();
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
  for (Eigen::Index a = 0; a < block.left_rows; ++a) {
    const StridedRows slice(block.matrix.data() + a, count, block.matrix.cols(),
                            Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(block.matrix.rows(), block.left_rows));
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
  RequireMemory(TracedMarginalBytes(positions, diagonalOnly));
  const size_t first = QubitBlock(positions).First();
  auto siteAt = [&](size_t p, size_t last) {
    QubitTensor<T> site = state_.tensors[p];
    if (p > 0) site.MultiplyRowsByBond(state_.bonds[p - 1]);
    if (p == last && p + 1 < numQubits) site.MultiplyColumnsByBond(state_.bonds[p]);
    return std::array<Matrix, 2>{std::move(site.components[0]), std::move(site.components[1])};
  };
  auto forEach = [](size_t n, size_t work, auto&& body) { ParallelFor(n, work, body); };
  return TracedMarginalOfRun<T>(positions, diagonalOnly, state_.tensors[first].components[0].rows(), siteAt, forEach);
}

template <class T>
size_t CpuCoreEngine<T>::TracedMarginalBytes(const std::vector<size_t>& positions, bool diagonalOnly) const {
  // Two generations of transfer matrices at the widest bond, and the result.
  const QubitBlock block(positions);
  const size_t outcomes = CheckedPowerOfTwo(positions.size());
  const size_t entries = diagonalOnly ? outcomes : CheckedProduct(outcomes, outcomes);
  size_t widest = static_cast<size_t>(state_.tensors[block.First()].components[0].rows());
  for (size_t p = block.First(); p <= block.Last(); ++p) {
    widest = std::max(widest, static_cast<size_t>(state_.tensors[p].components[0].cols()));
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
