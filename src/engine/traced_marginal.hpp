#pragma once
// The marginal of listed chain positions, as both engines compute it on the host.
#include <Eigen/Core>
#include <array>
#include <complex>
#include <cstddef>
#include <vector>

#include "engine/qubit_block.hpp"
#include "engine/query_memory.hpp"

namespace zentrix {

// Transfer matrices carried along the run from the first to the last listed position,
// one per outcome (pair) of the listed positions passed so far (bit i the i-th of them
// in chain order), the unlisted positions traced out on the way: rows on the bra side,
// columns on the ket side. The bonds are multiplied into the sites, so the chain
// outside the run contributes identities on both ends.
// siteAt(p, last) gives both components of position p with its bonds multiplied in;
// forEach(n, elementsTouched, body) runs body(i) for i < n, in any order.
// Result: the diagonal (2^k entries) or the whole matrix (4^k, row-major), entry bit t
// the t-th listed position.
template <class T, class SiteAt, class ForEach>
std::vector<std::complex<double>> TracedMarginalOfRun(const std::vector<size_t>& positions, bool diagonalOnly,
                                                      Eigen::Index leftRows, SiteAt&& siteAt, ForEach&& forEach) {
  using Matrix = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>;
  const QubitBlock block(positions);
  const size_t first = block.First();
  const size_t last = block.Last();
  const size_t k = positions.size();
  constexpr size_t kUnlisted = static_cast<size_t>(-1);
  std::vector<size_t> listIndexAt(block.Width(), kUnlisted);
  for (size_t t = 0; t < k; ++t) listIndexAt[positions[t] - first] = t;
  const size_t outcomes = size_t{1} << k;
  const size_t entries = diagonalOnly ? outcomes : outcomes * outcomes;

  std::vector<Matrix> transfer(1, Matrix::Identity(leftRows, leftRows));
  std::vector<size_t> outcomeBitOfPassed;
  for (size_t p = first; p <= last; ++p) {
    const std::array<Matrix, 2> ket = siteAt(p, last);
    const Matrix bra[2] = {ket[0].adjoint(), ket[1].adjoint()};
    const size_t work = CheckedProduct(transfer.size(), static_cast<size_t>(ket[0].size() * ket[0].cols()));
    if (listIndexAt[p - first] == kUnlisted) {
      forEach(transfer.size(), work, [&](size_t i) {
        Matrix traced = bra[0] * transfer[i] * ket[0];
        traced.noalias() += bra[1] * transfer[i] * ket[1];
        transfer[i].swap(traced);
      });
      continue;
    }
    const size_t width = size_t{1} << outcomeBitOfPassed.size();  // outcomes of the passed listed positions
    std::vector<Matrix> next(transfer.size() * (diagonalOnly ? 2 : 4));
    if (diagonalOnly) {
      forEach(next.size(), work, [&](size_t j) {
        const size_t s = j / width;
        next[j].noalias() = bra[s] * transfer[j % width] * ket[s];
      });
    } else {
      // Entry x * width + y becomes (x | sx * width) * 2 * width + (y | sy * width).
      forEach(next.size(), work, [&](size_t j) {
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

}  // namespace zentrix
