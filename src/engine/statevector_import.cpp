// A full state vector decomposed into the chain by one singular value
// decomposition per qubit boundary, on the host, for both engine families.
#include "engine/statevector_import.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>
#include <numeric>

#include "engine/discarded_weight.hpp"
#include "engine/lapack_svd.hpp"
#include "engine/parallel_loop.hpp"
#include "engine/query_memory.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/numeric_utilities.hpp"

namespace zentrix {

namespace {

// Splits with at most this many rows always use the Jacobi method's decomposition.
constexpr Eigen::Index kJacobiImportRows = 16;

template <class T>
struct ImportSplit {
  ComplexMatrix<T> u;
  ComplexMatrix<T> v;
  Eigen::Matrix<T, Eigen::Dynamic, 1> values;
};

// Divide and conquer unless the matrix is small or "defaults" asks for Jacobi; a divide and
// conquer that fails is redone by Jacobi rather than trusted.
template <class T>
ImportSplit<T> Decompose(const ComplexMatrix<T>& matrix, bool jacobiAlways) {
  if (matrix.rows() > kJacobiImportRows && !jacobiAlways) {
    try {
      ThinSvd<T> svd;
      if (DivideAndConquerThinSvd<T>(matrix, svd)) return {std::move(svd.u), std::move(svd.v), std::move(svd.values)};
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
    }
    std::cout << "BDCSVD crashed" << std::endl;
  }
  ThinSvd<T> svd = JacobiMethodThinSvd<T>(matrix);
  return {std::move(svd.u), std::move(svd.v), std::move(svd.values)};
}

// Values whose square (formed in T) exceeds 1e-8, at most the cap (reported when it cuts),
// and at least one.
template <class T>
size_t KeptValueCount(const Eigen::Matrix<T, Eigen::Dynamic, 1>& values, size_t maxBondDimension, bool& cutByCap) {
  size_t passing = 0;
  for (Eigen::Index j = 0; j < values.size(); ++j) {
    const T square = values(j) * values(j);
    if (static_cast<double>(square) > 1e-8) ++passing;
  }
  const size_t cap = std::max<size_t>(maxBondDimension, 1);
  cutByCap = passing > cap;
  if (cutByCap) {
    std::cout << "CPU: Bond Correction: Current: " << passing << " Updated: " << cap << std::endl;
    passing = cap;
  }
  return std::max<size_t>(passing, 1);
}

// The state as one row, normalised in double by the rule the bonds follow (so that no value
// underflows in single precision; the splits then keep a unit norm), qubit 0 the most
// significant bit of the column number.
template <class T>
ComplexMatrix<T> NormalisedRow(size_t n, const std::vector<std::complex<double>>& amplitudes) {
  double squaredNorm = 0;
  for (const std::complex<double>& a : amplitudes) squaredNorm += std::norm(a);
  if (squaredNorm == 0) throw RunTimeError("Statevector has zero norm");
  const double scale = std::abs(1.0 - squaredNorm) > 1e-9 ? 1.0 / std::sqrt(squaredNorm) : 1.0;
  const size_t count = amplitudes.size();
  ComplexMatrix<T> working;
  try {
    RequireMemory(CheckedProduct(count, sizeof(std::complex<T>)));
    working.resize(1, static_cast<Eigen::Index>(count));
  } catch (const std::bad_alloc&) {
    throw RunTimeError("Unable to allocate required memory");
  }
  ParallelFor(count, count, [&](size_t k) {
    const std::complex<double> a = scale == 1.0 ? amplitudes[k] : amplitudes[k] * scale;
    working(0, static_cast<Eigen::Index>(ReverseBits(k, n))) =
        std::complex<T>(static_cast<T>(a.real()), static_cast<T>(a.imag()));
  });
  return working;
}

// How the imported chain's sites are made and its splits decomposed.
struct ImportOptions {
  size_t maxBondDimension;
  bool jacobiAlways;
  uint64_t threadCountA;
  uint64_t threadCountB;
};

// Splits the next qubit off working (rows: the bond on its left; columns: that qubit, then
// the qubits after it) into a site and a bond of imported; working becomes the rest, the
// bond multiplied in, or, at the last boundary, the last site.
template <class T>
void SplitOffSite(ComplexMatrix<T>& working, bool lastBoundary, const ImportOptions& options, MpsState<T>& imported) {
  using Matrix = ComplexMatrix<T>;
  // Rows: the value of the qubit, then the bond index on its left; columns: the qubits after it.
  const Eigen::Index rows = working.rows();
  const Eigen::Index half = working.cols() / 2;
  Matrix split(2 * rows, half);
  split.topRows(rows) = working.leftCols(half);
  split.bottomRows(rows) = working.rightCols(half);
  working.resize(0, 0);

  ImportSplit<T> factors = Decompose(split, options.jacobiAlways);
  split.resize(0, 0);
  bool cutByCap = false;
  const auto k = static_cast<Eigen::Index>(KeptValueCount(factors.values, options.maxBondDimension, cutByCap));
  if (cutByCap) imported.canonical_form_lost = true;
  imported.discarded_weight = WithDiscardedShare(
      imported.discarded_weight,
      DiscardedShare(BondValues<T>(factors.values.data(), factors.values.data() + factors.values.size()),
                     static_cast<size_t>(k)));
  BondValues<T> bond(factors.values.data(), factors.values.data() + k);
  RenormaliseBond(bond);

  QubitTensor<T> site(factors.u.block(0, 0, rows, k), factors.u.block(rows, 0, rows, k), options.maxBondDimension,
                      options.threadCountA, options.threadCountB);
  if (!imported.bonds.empty()) site.DivideRowsByBond(imported.bonds.back());
  imported.tensors.push_back(std::move(site));

  Matrix rightFactor = factors.v.leftCols(k).adjoint();  // V^H: k x half
  if (lastBoundary) {
    // The last site is V^H itself, one column per value of the last qubit.
    imported.tensors.emplace_back(rightFactor.col(0), rightFactor.col(1), options.maxBondDimension,
                                  options.threadCountA, options.threadCountB);
  } else {
    working = BondVector(bond).asDiagonal() * rightFactor;
  }
  imported.bonds.push_back(std::move(bond));
}

}  // namespace

template <class T>
MpsState<T> ImportStatevector(size_t n, size_t numQubits, const std::vector<std::complex<double>>& amplitudes,
                              size_t maxBondDimension, bool jacobiAlways, uint64_t threadCountA,
                              uint64_t threadCountB) {
  // Everything is checked, and the new chain built aside, before the state is touched.
  if (n >= 63 || amplitudes.size() != (size_t{1} << n)) {
    throw RunTimeError("Statevector size does not correspond to the number of qubits");
  }
  if (n == 0 || n != numQubits) throw RunTimeError("Couldn't convert the given statevector to internal tensors");
  ComplexMatrix<T> working = NormalisedRow<T>(n, amplitudes);

  MpsState<T> imported;
  imported.tensors.reserve(n);
  imported.bonds.reserve(n - 1);
  if (n == 1) {
    imported.tensors.emplace_back(working.block(0, 0, 1, 1), working.block(0, 1, 1, 1), maxBondDimension,
                                  threadCountA, threadCountB);
  } else {
    const ImportOptions options{maxBondDimension, jacobiAlways, threadCountA, threadCountB};
    for (size_t i = 0; i + 1 < n; ++i) SplitOffSite(working, i + 2 == n, options, imported);
  }
  imported.QubitIndexVector.resize(numQubits);
  std::iota(imported.QubitIndexVector.begin(), imported.QubitIndexVector.end(), size_t{0});
  imported.QubitSequenceVector = imported.QubitIndexVector;

  // No bond after the last position: readers take it as the trivial one.
  return imported;
}

template MpsState<float> ImportStatevector<float>(size_t, size_t, const std::vector<std::complex<double>>&, size_t,
                                                  bool, uint64_t, uint64_t);
template MpsState<double> ImportStatevector<double>(size_t, size_t, const std::vector<std::complex<double>>&, size_t,
                                                    bool, uint64_t, uint64_t);

}  // namespace zentrix
