// The batched operations and copies, and the kernels no operation launches,
// on the host stand-in, checked against Eigen.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "cuda/cu_batched_operations.hpp"
#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_device_vector.hpp"
#include "cuda_test_support.hpp"
#include "host_kernels.hpp"
#include "host_leaf.hpp"

namespace zentrix::cuda_test {
namespace {

// Fixture run once per precision in Precisions. Its helpers upload host matrices and read them
// back. They also build pointer vectors whose entries the batched calls read either as device
// addresses or as plain 64-bit values.
template <class T>
class BatchedKernelsTest : public DeviceTest<T> {
 protected:
  using Matrix = CuComplexMatrix<T>;
  using Host = HostMatrix<T>;
  using Element = CuComplex<T>;

  // Forwards to the base DeviceTest::Upload, so every test body uploads through the same short
  // call.
  Matrix Make(const Host& host) { return this->Upload(host); }

  // Copies the whole column-major buffer of rows x cols elements back in one device-to-host
  // Memcpy. The status is checked with EXPECT rather than ASSERT, so a failed read reports and the
  // caller still gets the matrix as constructed.
  static Host ReadAll(const Matrix& matrix) {
    Host host(matrix.GetRows(), matrix.GetCols());
    // An empty matrix holds a null data pointer, as the constructor tests check, so the copy is
    // skipped instead of being issued with a zero size.
    if (host.size() != 0) {
      EXPECT_TRUE(leaf::Memcpy(host.data(), matrix.GetData(), host.size() * sizeof(Element), CopyKind::DeviceToHost)
                      .Ok());
    }
    return host;
  }

  // Entry b of the result is the data pointer of matrices[b], in the given order. Only addresses
  // are stored, so the matrices must stay alive while the vector is used.
  static CuPointerVector Addresses(const std::vector<const Matrix*>& matrices) {
    CuPointerVector vector;
    for (const Matrix* matrix : matrices) vector.AppendAddress(matrix->GetData());
    return vector;
  }

  // Stores the raw integers, for operations that read row or column indices, counts or zeroed
  // pointer slots rather than addresses.
  static CuPointerVector Values(const std::vector<std::uint64_t>& values) {
    CuPointerVector vector;
    for (std::uint64_t value : values) vector.Append(value);
    return vector;
  }

  // Views the vector's stored words as an array of element pointers, the form that the batched
  // product entry points and launchers take.
  static const Element* const* Array(const CuPointerVector& vector) {
    return reinterpret_cast<const Element* const*>(vector.GetData());
  }
};
TYPED_TEST_SUITE(BatchedKernelsTest, Precisions);

// Compares shapes first. It then checks the largest absolute elementwise difference against 64
// machine epsilons scaled by the largest magnitude in want, never less than 1. For float, epsilon
// is about 1.19e-7, so with want entries up to 2 in magnitude the bound is about 64 x 1.19e-7 x 2,
// roughly 1.5e-5.
template <class T>
::testing::AssertionResult Near(const HostMatrix<T>& got, const HostMatrix<T>& want) {
  // Returning on a shape mismatch keeps the subtraction below from ever seeing matrices of
  // different sizes.
  if (got.rows() != want.rows() || got.cols() != want.cols()) return ::testing::AssertionFailure() << "shape";
  const double bound = 64 * std::numeric_limits<T>::epsilon() * std::max<double>(1, want.cwiseAbs().maxCoeff());
  const double error = (got - want).cwiseAbs().maxCoeff();
  if (error > bound) return ::testing::AssertionFailure() << "error " << error << " above " << bound;
  return ::testing::AssertionSuccess();
}

// Three pairs of 33x17 and 17x5 factors are summed into a random start matrix, so the result must
// be added to, not overwritten.
TYPED_TEST(BatchedKernelsTest, BatchedProductAccumulatesIntoTheResult) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  const size_t m = 33, k = 17, n = 5;
  std::vector<H> left, right;
  std::vector<typename TestFixture::Matrix> dl, dr;
  for (int b = 0; b < 3; ++b) {
    left.push_back(H::Random(m, k));
    right.push_back(H::Random(k, n));
  }
  for (int b = 0; b < 3; ++b) {
    dl.push_back(this->Make(left[b]));
    dr.push_back(this->Make(right[b]));
  }
  const CuPointerVector lp = this->Addresses({&dl[0], &dl[1], &dl[2]});
  const CuPointerVector rp = this->Addresses({&dr[0], &dr[1], &dr[2]});
  const H start = H::Random(m, n);
  auto result = this->Make(start);
  // Arguments in order: the left pointer array, batch count 3, the left shape m x k, the right
  // pointer array, the right shape k x n, then the result. The result already holds start, which
  // is why want begins from start.
  BatchedDotProductAccumulateSum<T>(this->Array(lp), 3, m, k, this->Array(rp), k, n, result.GetData());
  H want = start + left[0] * right[0] + left[1] * right[1] + left[2] * right[2];
  EXPECT_TRUE(Near<T>(this->ReadAll(result), want));
  // K = 0 adds nothing.
  BatchedDotProductAccumulateSum<T>(this->Array(lp), 3, m, 0, this->Array(rp), 0, n, result.GetData());
  // After the second call with K = 0 on both factors, the result still equals the earlier want. An
  // empty inner dimension therefore adds zero and does not clear the target.
  EXPECT_TRUE(Near<T>(this->ReadAll(result), want));
}

// Output b must equal fixed scaled by scalars(rowIndex[b], colIndex[b]). Those outputs then become
// the sources that BatchedScaledAddToTarget sums into a target.
TYPED_TEST(BatchedKernelsTest, GathersScaleAndAddSlices) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  const size_t rows = 33, cols = 17;
  const H fixed = H::Random(rows, cols);
  const H scalars = H::Random(rows, 4);  // read with leading dimension rows
  auto dfixed = this->Make(fixed);
  auto dscalars = this->Make(scalars);
  std::vector<typename TestFixture::Matrix> outputs;
  for (int b = 0; b < 3; ++b) outputs.emplace_back(rows, cols, this->context_.get());
  const CuPointerVector op = this->Addresses({&outputs[0], &outputs[1], &outputs[2]});
  // The pairs are (0,3), (5,0) and (32,1). Row 32 is the last row of the 33-row scalar matrix, so
  // the edge of its range is read.
  const std::vector<std::uint64_t> rowIndex = {0, 5, 32}, colIndex = {3, 0, 1};
  const CuPointerVector ri = this->Values(rowIndex), ci = this->Values(colIndex);
  ScaleFixedMatrixByBatchScalars<T>(op, dfixed.GetData(), rows, cols, dscalars.GetData(), ri, ci);
  for (int b = 0; b < 3; ++b) {
    EXPECT_TRUE(Near<T>(this->ReadAll(outputs[b]), fixed * scalars(rowIndex[b], colIndex[b]))) << b;
  }

  // target += sum over q of coefficient(r, index[q]) x source_q.
  const H coefficients = H::Random(3, 4);
  auto dcoefficients = this->Make(coefficients);
  const H start = H::Random(rows, cols);
  auto target = this->Make(start);
  const std::vector<std::uint64_t> index = {2, 0, 3};
  const CuPointerVector ix = this->Values(index);
  // As the reference below shows, row 1 of the 3x4 coefficient matrix (leading dimension 3)
  // supplies the weights. index[q] picks the column for source q, so with index {2,0,3} the
  // weights are coefficients(1,2), coefficients(1,0) and coefficients(1,3).
  BatchedScaledAddToTarget<T>(target.GetData(), rows, cols, op, 3, dcoefficients.GetData(), 3, 1, ix);
  H want = start;
  // The sources are read back from the device rather than recomputed, so rounding from the scaling
  // step cannot leak into this check.
  for (int q = 0; q < 3; ++q) want += coefficients(1, index[q]) * this->ReadAll(outputs[q]);
  EXPECT_TRUE(Near<T>(this->ReadAll(target), want));
  const CuPointerVector none;
  // Empty pointer vectors with a count of 0 must leave the target exactly as the previous check
  // found it.
  BatchedScaledAddToTarget<T>(target.GetData(), rows, cols, none, 0, dcoefficients.GetData(), 3, 1, none);
  EXPECT_TRUE(Near<T>(this->ReadAll(target), want));
}

TYPED_TEST(BatchedKernelsTest, CopiesMoveBlocksExactly) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  // a is one 70-element column, and b's 3x2 elements are six contiguous values in column-major
  // order.
  const H a = H::Random(70, 1), b = H::Random(3, 2);
  auto da = this->Make(a);
  auto db = this->Make(b);
  const H untouched = H::Random(70, 1);
  auto ta = this->Make(untouched);
  auto tb = this->Make(H::Random(3, 2));
  auto tc = this->Make(untouched);

  // BatchCopy: a zero count leaves its destination as it was.
  const CuPointerVector destinations = this->Addresses({&ta, &tb, &tc});
  const CuPointerVector sources = this->Addresses({&da, &db, &da});
  // Counts are element counts per pair: 70 for a, 6 for b and 0 for the third pair. That third
  // pair reads from a again, so any copy would be visible in tc.
  const CuPointerVector counts = this->Values({70, 6, 0});
  BatchCopy<T>(destinations, sources, counts);
  // EXPECT_EQ compares exactly: a copy must reproduce every value bit for bit.
  EXPECT_EQ(this->ReadAll(ta), a);
  EXPECT_EQ(this->ReadAll(tb), b);
  EXPECT_EQ(this->ReadAll(tc), untouched);

  // CopyDeviceBlocks: host arrays; an entry of count 0 is skipped; n = 0 launches nothing.
  auto ua = this->Make(untouched);
  auto ub = this->Make(untouched);
  const CuComplex<T>* from[2] = {da.GetData(), db.GetData()};
  CuComplex<T>* to[2] = {ua.GetData(), ub.GetData()};
  // The second entry has count 0, so ub must keep its old contents even though its source db is
  // valid.
  const std::uint64_t n[2] = {70, 0};
  // Launches are counted from here. CopyDeviceBlocks makes one launch for two entries even when
  // one is skipped, and none when the entry count is 0.
  const size_t launches = host_leaf::CallCount(host_leaf::Call::Launch);
  EXPECT_TRUE(CopyDeviceBlocks<T>(from, n, to, 2).Ok());
  EXPECT_EQ(host_leaf::CallCount(host_leaf::Call::Launch), launches + 1);
  EXPECT_EQ(this->ReadAll(ua), a);
  EXPECT_EQ(this->ReadAll(ub), untouched);
  EXPECT_TRUE(CopyDeviceBlocks<T>(from, n, to, 0).Ok());
  EXPECT_EQ(host_leaf::CallCount(host_leaf::Call::Launch), launches + 1);

  // A refused launch is reported through the result, not raised.
  host_leaf::FailCall(host_leaf::Call::Launch, 1, host_leaf::kErrorInvalidConfiguration);
  // FailCall with 1 makes the next launch fail with the given code, and CopyDeviceBlocks returns
  // that code in its status instead of throwing.
  EXPECT_EQ(CopyDeviceBlocks<T>(from, n, to, 2).code, host_leaf::kErrorInvalidConfiguration);
  // The runtime's last error reads 0 after the refused launch, so the failure is not left behind
  // for a later check to report.
  EXPECT_EQ(leaf::GetLastError().code, 0);
}

// Row i is scaled by row_scale[i] and column j by col_scale[j]; a null pointer on either side
// means that side is left unscaled.
TYPED_TEST(BatchedKernelsTest, ScaledCopiesWeighRowsAndColumns) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  using Real = Eigen::Matrix<T, Eigen::Dynamic, 1>;
  const H source = H::Random(37, 5);  // more rows than one tile
  const Real rowValues = Real::Random(37);
  const Real colValues = Real::Random(5);
  // The scales live in real-valued device vectors, while the Eigen vectors keep the same values
  // for the host reference.
  CuRealVector<T> rows, cols;
  for (T value : rowValues) rows.Append(value);
  for (T value : colValues) cols.Append(value);
  auto device = this->Make(source);
  struct Case {
    const char* what;
    const T* row_scale;
    const T* col_scale;
    H want;
  };
  // References use diagonal matrices. For "both", element (i, j) becomes rowValues(i) x source(i,
  // j) x colValues(j).
  const Case cases[] = {
      {"both", rows.GetData(), cols.GetData(), rowValues.asDiagonal() * source * colValues.asDiagonal()},
      {"rows", rows.GetData(), nullptr, rowValues.asDiagonal() * source},
      {"columns", nullptr, cols.GetData(), source * colValues.asDiagonal()},
      {"neither", nullptr, nullptr, source},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh zero target, so one case's output cannot satisfy the next case's
    // check.
    auto target = this->Make(H::Zero(37, 5));
    ScaledCopy<T>(device.GetData(), target.GetData(), c.row_scale, c.col_scale, 37, 5);
    EXPECT_TRUE(Near<T>(this->ReadAll(target), c.want));
    // Reading the source back after every case shows that ScaledCopy leaves it unchanged when
    // source and destination differ.
    EXPECT_EQ(this->ReadAll(device), source);
  }
  // In place: destination and source one array.
  ScaledCopy<T>(device.GetData(), device.GetData(), rows.GetData(), nullptr, 37, 5);
  // Row-scaling in place must give the same result as the out-of-place "rows" case.
  EXPECT_TRUE(Near<T>(this->ReadAll(device), rowValues.asDiagonal() * source));
}

TYPED_TEST(BatchedKernelsTest, QueuedProductsHonourTheLeadingDimensions) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  // Two products read from the top of taller factors and written inside a larger matrix.
  const H a = H::Random(7, 3), b = H::Random(3, 4);
  const H a2 = H::Random(7, 3), b2 = H::Random(3, 4);
  auto da = this->Make(a), db = this->Make(b), da2 = this->Make(a2), db2 = this->Make(b2);
  const H untouched = H::Random(9, 8);
  // The 9x8 output is filled with random values, so any write outside the two 5x4 target blocks
  // shows up.
  auto out = this->Make(untouched);
  const CuPointerVector left = this->Addresses({&da, &da2});
  const CuPointerVector right = this->Addresses({&db, &db2});
  CuPointerVector products;
  products.AppendAddress(out.GetData() + 1);          // rows 1 to 5 of columns 0 to 3
  products.AppendAddress(out.GetData() + 2 + 4 * 9);  // rows 2 to 6 of columns 4 to 7
  // m = 5 leading rows of the first factors (leading dimension 7), k = 3, n = 4.
  QueueBatchedProduct<T>(*this->context_, 5, 4, 3, left.GetData(), 7, right.GetData(), 3, products.GetData(), 9, 2);
  // The product is only queued on the context, so the device is synchronised before the output is
  // read.
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  H want = untouched;
  // Only the top 5 rows of each 7x3 factor enter the product, matching m = 5 with leading
  // dimension 7. In the 9-row column-major output, offset 2 + 4 x 9 is row 2 of column 4.
  want.block(1, 0, 5, 4) = a.topRows(5) * b;
  want.block(2, 4, 5, 4) = a2.topRows(5) * b2;
  EXPECT_TRUE(Near<T>(this->ReadAll(out), want));
  // m = 2^31, one above the largest 32-bit int, must make QueueBatchedProduct throw a
  // runtime_error with the text checked below.
  try {
    QueueBatchedProduct<T>(*this->context_, size_t(1) << 31, 4, 3, left.GetData(), 7, right.GetData(), 3,
                           products.GetData(), 9, 2);
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Batched Multiplication failed");
  }
}

// The kernels without an operation, through their host launchers.
TYPED_TEST(BatchedKernelsTest, SpareProductsAgreeWithThePlainProduct) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  // Four launchers compute the same 33x17 by 17x5 product, each into its own output.
  const int m = 33, k = 17, n = 5;
  const H a = H::Random(m, k), b = H::Random(k, n);
  auto da = this->Make(a);
  auto db = this->Make(b);
  typename TestFixture::Matrix plain(m, n, this->context_.get()), plainInt(m, n, this->context_.get()),
      wide(m, n, this->context_.get()), narrow(m, n, this->context_.get());
  // The launchers take their grid and block geometry from the caller, so each call states it
  // explicitly.
  ASSERT_TRUE(host_leaf::LaunchMatrixMultiply(KernelDim{1, 2}, KernelDim{32, 32}, da.GetData(), db.GetData(),
                                              plain.GetData(), m, k, n).Ok());
  ASSERT_TRUE(host_leaf::LaunchMatrixMultiplyInt(KernelDim{1, 2}, KernelDim{32, 32}, da.GetData(), db.GetData(),
                                                 plainInt.GetData(), m, k, n).Ok());
  ASSERT_TRUE(host_leaf::LaunchSharedMemoryMultiply<T>(KernelDim{1, 2}, KernelDim{32, 32}, da.GetData(), m, k,
                                                       db.GetData(), k, n, wide.GetData(), m, n).Ok());
  // This launcher gets a {1, 3} grid of 16x16 blocks instead of the 32x32 blocks used by the
  // others.
  ASSERT_TRUE(host_leaf::LaunchSharedColumnMajorMultiply<T>(KernelDim{1, 3}, KernelDim{16, 16}, da.GetData(),
                                                            db.GetData(), narrow.GetData(), m, k, n).Ok());
  // The launch statuses are checked above; the device is synchronised before any result is read.
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  // Equal up to rounding: the host compiler may fuse some complex products.
  const H product = this->ReadAll(plain);
  // Only plain is compared with Eigen; the others are compared with plain, each within the Near
  // bound.
  EXPECT_TRUE(Near<T>(product, a * b));
  EXPECT_TRUE(Near<T>(this->ReadAll(plainInt), product));
  EXPECT_TRUE(Near<T>(this->ReadAll(wide), product));
  EXPECT_TRUE(Near<T>(this->ReadAll(narrow), product));

  // K = 0 writes zeros.
  auto f0 = this->Make(H::Random(m, n));
  auto f1 = this->Make(H::Random(m, n));
  auto f2 = this->Make(H::Random(m, n));
  auto f3 = this->Make(H::Random(m, n));
  // f0 to f3 hold random data, so a launch with K = 0 must actively write zeros; leaving the
  // target alone would fail the final check.
  ASSERT_TRUE(host_leaf::LaunchSharedMemoryMultiply<T>(KernelDim{1, 2}, KernelDim{32, 32}, da.GetData(), m, 0,
                                                       db.GetData(), 0, n, f0.GetData(), m, n).Ok());
  ASSERT_TRUE(host_leaf::LaunchSharedColumnMajorMultiply<T>(KernelDim{1, 3}, KernelDim{16, 16}, da.GetData(),
                                                            db.GetData(), f1.GetData(), m, 0, n).Ok());
  ASSERT_TRUE(host_leaf::LaunchMatrixMultiply(KernelDim{1, 2}, KernelDim{32, 32}, da.GetData(), db.GetData(),
                                              f2.GetData(), m, 0, n).Ok());
  ASSERT_TRUE(host_leaf::LaunchMatrixMultiplyInt(KernelDim{1, 2}, KernelDim{32, 32}, da.GetData(), db.GetData(),
                                                 f3.GetData(), m, 0, n).Ok());
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  // Equality is exact because with K = 0 every element must be exactly zero, with no rounding
  // involved.
  for (const auto* f : {&f0, &f1, &f2, &f3}) EXPECT_EQ(this->ReadAll(*f), H::Zero(m, n));

  // Batch 2 on a grid of 3 layers: the third layer does nothing.
  auto c0 = this->Make(H::Zero(m, n));
  auto c1 = this->Make(H::Zero(m, n));
  // spare starts as ones and is the third output pointer, so any write from the unused third grid
  // layer shows up.
  auto spare = this->Make(H::Ones(m, n));
  const CuPointerVector ap = this->Addresses({&da, &da, &da});
  const CuPointerVector bp = this->Addresses({&db, &db, &db});
  const CuPointerVector cp = this->Addresses({&c0, &c1, &spare});
  // The grid has 3 layers along z but the batch count is 2, so entries 0 and 1 are computed and
  // cp[2] must not be written.
  ASSERT_TRUE(host_leaf::LaunchBatchedMatrixMultiply(
                  KernelDim{1, 2, 3}, KernelDim{32, 32}, this->Array(ap), m, k, this->Array(bp), k, n,
                  reinterpret_cast<CuComplex<T>* const*>(cp.GetData()), 2).Ok());
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  EXPECT_TRUE(Near<T>(this->ReadAll(c0), product));
  EXPECT_TRUE(Near<T>(this->ReadAll(c1), product));
  EXPECT_EQ(this->ReadAll(spare), H::Ones(m, n));
}

TYPED_TEST(BatchedKernelsTest, SpareElementKernelsDaggerAndPointerCopies) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  H square(2, 2);
  // Eigen's comma initializer fills row by row, so square is [[1+2i, 3+4i], [5+6i, 7+8i]] and its
  // adjoint is [[1-2i, 5-6i], [3-4i, 7-8i]].
  square << std::complex<T>(1, 2), std::complex<T>(3, 4), std::complex<T>(5, 6), std::complex<T>(7, 8);
  auto source = this->Make(square);
  typename TestFixture::Matrix dagger(2, 2, this->context_.get());
  ASSERT_TRUE(host_leaf::LaunchDagger(KernelDim{1, 1}, KernelDim{32, 32}, source.GetData(), dagger.GetData(), 2, 2)
                  .Ok());
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  // H(...) evaluates the adjoint expression, so EXPECT_EQ compares two matrices of the same type.
  EXPECT_EQ(this->ReadAll(dagger), H(square.adjoint()));

  const H a = H::Random(33, 17);
  auto m = this->Make(a);
  // s = 0.5 - 2i, and z holds the same value as a std::complex for the host reference.
  const CuComplex<T> s{T(0.5), T(-2)};
  const std::complex<T> z(s.x, s.y);
  typename TestFixture::Matrix out(33, 17, this->context_.get());
  const KernelDim grid{1, 2}, block{32, 32};
  ASSERT_TRUE(host_leaf::LaunchMatrixMultiplyComplex(grid, block, m.GetData(), out.GetData(), 33, 17, s).Ok());
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  EXPECT_TRUE(Near<T>(this->ReadAll(out), a * z));
  // Dividing by s undoes the multiply, then x4 and /2 leave a net factor of 2. Near is used
  // because these steps round.
  ASSERT_TRUE(host_leaf::LaunchMatrixDivideByComplex(grid, block, out.GetData(), 33, 17, s).Ok());
  ASSERT_TRUE(host_leaf::LaunchMatrixMultiplyByReal(grid, block, out.GetData(), 33, 17, T(4)).Ok());
  ASSERT_TRUE(host_leaf::LaunchMatrixDivideByReal(grid, block, out.GetData(), 33, 17, T(2)).Ok());
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  EXPECT_TRUE(Near<T>(this->ReadAll(out), a * T(2)));

  // copyMemoryBlocks copies pointer entries, and none for a zero count.
  const CuPointerVector first = this->Addresses({&m, &out});
  const CuPointerVector counts = this->Values({2, 0});
  CuPointerVector third = this->Values({0, 0});
  // With counts {2, 0}, both entries of third end up equal to first's, as checked below; with
  // counts {0, 0}, neither slot is written.
  ASSERT_TRUE(host_leaf::LaunchCopyMemoryBlocks<T>(KernelDim{2}, KernelDim{32},
                                                   reinterpret_cast<CuComplex<T>* const*>(first.GetData()),
                                                   counts.GetData(), reinterpret_cast<CuComplex<T>**>(third.GetData()),
                                                   2).Ok());
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  EXPECT_EQ(third.GetValue(0), first.GetValue(0));
  EXPECT_EQ(third.GetValue(1), first.GetValue(1));
  const CuPointerVector zero = this->Values({0, 0});
  CuPointerVector untouched = this->Values({0, 0});
  ASSERT_TRUE(host_leaf::LaunchCopyMemoryBlocks<T>(KernelDim{2}, KernelDim{32},
                                                   reinterpret_cast<CuComplex<T>* const*>(first.GetData()),
                                                   zero.GetData(), reinterpret_cast<CuComplex<T>**>(untouched.GetData()),
                                                   2).Ok());
  ASSERT_TRUE(leaf::DeviceSynchronize().Ok());
  // Both slots still reading 0 shows that nothing was copied when every count is zero.
  EXPECT_EQ(untouched.GetValue(0), 0u);
  EXPECT_EQ(untouched.GetValue(1), 0u);
}

// The host launcher refuses what the device refuses, with the runtime's error.
TYPED_TEST(BatchedKernelsTest, LaunchGeometryIsCheckedAsTheDeviceChecksIt) {
  using T = TypeParam;
  auto m = this->Make(HostMatrix<T>::Random(2, 2));
  struct Case {
    KernelDim grid, block;
    bool accepted;
  };
  // Accepted: blocks of 1024 x 1 x 1, 32 x 32 and 1 x 1 x 64. Refused: any zero dimension, block x
  // over 1024, 32 x 33 = 1056 threads in a block, block z 65, block y 1025, grid x 2^31, and grid
  // y or z of 65536.
  const Case cases[] = {
      {{1, 1, 1}, {1024, 1, 1}, true},     {{1, 1, 1}, {32, 32, 1}, true},
      {{1, 1, 1}, {1, 1, 64}, true},       {{0, 1, 1}, {32, 1, 1}, false},
      {{1, 0, 1}, {32, 1, 1}, false},      {{1, 1, 0}, {32, 1, 1}, false},
      {{1, 1, 1}, {0, 1, 1}, false},       {{1, 1, 1}, {1025, 1, 1}, false},
      {{1, 1, 1}, {32, 33, 1}, false},     {{1, 1, 1}, {1, 1, 65}, false},
      {{1, 1, 1}, {1, 1025, 1}, false},    {{2147483648u, 1, 1}, {1, 1, 1}, false},
      {{1, 65536, 1}, {1, 1, 1}, false},   {{1, 1, 65536}, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    // Multiplying by 1 is the probe, so an accepted launch leaves m's values unchanged.
    const DeviceStatus status = host_leaf::LaunchMatrixMultiplyByReal(c.grid, c.block, m.GetData(), 2, 2, T(1));
    EXPECT_EQ(status.code, c.accepted ? 0 : host_leaf::kErrorInvalidConfiguration)
        << c.grid.x << " " << c.grid.y << " " << c.grid.z << " / " << c.block.x << " " << c.block.y << " " << c.block.z;
  }
  // The last case is refused, and afterwards the last error still holds the invalid-configuration
  // code; the synchronise that follows still succeeds.
  EXPECT_EQ(leaf::GetLastError().code, host_leaf::kErrorInvalidConfiguration);
  EXPECT_TRUE(leaf::DeviceSynchronize().Ok());
}

}  // namespace
}  // namespace zentrix::cuda_test
