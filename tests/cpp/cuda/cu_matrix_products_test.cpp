// The cuBLAS products on the host stand-in, checked against Eigen: results,
// the error table with the operands left as they were, injected cuBLAS
// failures with their error line, and storage released only after the queued
// product has read it.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_device_vector.hpp"
#include "cuda_test_support.hpp"
#include "host_leaf.hpp"

namespace zentrix::cuda_test {
namespace {

using host_leaf::Call;

// Typed fixture over both precisions. Each test starts with host_leaf's fault list drained, and
// TearDown requires that list to be empty again, so any fault host_leaf records during a test
// fails that test.
template <class T>
class MatrixProductsTest : public DeviceTest<T> {
 protected:
  using Matrix = CuComplexMatrix<T>;
  using Host = HostMatrix<T>;

  // Draining TakeFaults here throws away faults left over from earlier tests, so TearDown judges
  // only this test's faults.
  void SetUp() override {
    DeviceTest<T>::SetUp();
    host_leaf::TakeFaults();
  }
  void TearDown() override {
    // Injections are cleared before the fault check, so a failure a test armed but never triggered
    // cannot fire in the next test.
    host_leaf::ClearInjections();
    EXPECT_TRUE(host_leaf::TakeFaults().empty());
  }

  // Copies the whole device buffer into a host matrix of the same shape. An empty matrix skips the
  // copy, so no zero-byte Memcpy is ever issued.
  static Host ReadAll(const Matrix& matrix) {
    Host host(matrix.GetRows(), matrix.GetCols());
    if (host.size() != 0) {
      EXPECT_TRUE(
          leaf::Memcpy(host.data(), matrix.GetData(), host.size() * sizeof(std::complex<T>), CopyKind::DeviceToHost)
              .Ok());
    }
    return host;
  }

  static void ExpectNear(const Host& actual, const Host& expected) {
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    // Relative bound: e.g. in double, an expected norm of 3 allows a residual norm of up to 1e-12
    // * 4 = 4e-12.
    const double tolerance = std::is_same_v<T, float> ? 1e-4 : 1e-12;
    EXPECT_LE(static_cast<double>((actual - expected).norm()), tolerance * (1 + expected.norm()));
  }
};

TYPED_TEST_SUITE(MatrixProductsTest, Precisions);

TYPED_TEST(MatrixProductsTest, ProductsMatchEigen) {
  using Host = HostMatrix<TypeParam>;
  const Host a = Host::Random(5, 3);
  const Host b = Host::Random(3, 4);
  auto ma = this->Upload(a);
  auto mb = this->Upload(b);

  // A 5x3 times 3x4 product yields a new 5x4 matrix.
  const auto product = ma * mb;
  EXPECT_EQ(product.GetRows(), 5u);
  EXPECT_EQ(product.GetCols(), 4u);
  this->ExpectNear(this->ReadAll(product), a * b);

  // The target starts as 2x2, so Multiply has to give it the product's 5x4 shape instead of
  // needing matching storage.
  auto target = this->Upload(Host::Random(2, 2));
  target.Multiply(ma, mb);
  this->ExpectNear(this->ReadAll(target), a * b);
  auto synced = this->Upload(Host::Random(1, 7));
  synced.MultiplySync(ma, mb);
  // MultiplySync must return with nothing left queued in host_leaf.
  EXPECT_EQ(host_leaf::LiveNow().queued_work, 0u);
  this->ExpectNear(this->ReadAll(synced), a * b);

  // operator*= with a square right operand keeps the shape; with k x n the columns become n.
  const Host square = Host::Random(3, 3);
  // b transposed is 4x3, and times the 3x3 square it stays 4x3.
  auto left = this->Upload(b.transpose());
  left *= this->Upload(square);
  EXPECT_EQ(left.GetRows(), 4u);
  EXPECT_EQ(left.GetCols(), 3u);
  this->ExpectNear(this->ReadAll(left), Host(b.transpose()) * square);
  // 5x3 *= 3x4 widens the left operand to 5x4.
  auto widened = this->Upload(a);
  widened *= mb;
  EXPECT_EQ(widened.GetRows(), 5u);
  EXPECT_EQ(widened.GetCols(), 4u);
  this->ExpectNear(this->ReadAll(widened), a * b);
}

// Assigning `dm * ds` back to `dm` releases dm's old buffer while the product that reads it may
// still be queued. The result must still equal m * s, and host_leaf must record no fault, so the
// old storage may only be freed after the queued product has read it.
TYPED_TEST(MatrixProductsTest, ReplacingTheLeftOperandReadsTheOldStorageFirst) {
  using Host = HostMatrix<TypeParam>;
  const Host m = Host::Random(4, 6);
  const Host s = Host::Random(6, 6);
  auto dm = this->Upload(m);
  auto ds = this->Upload(s);
  dm = dm * ds;  // the old storage goes while the product may still be queued
  this->ExpectNear(this->ReadAll(dm), m * s);
  auto again = this->Upload(m);
  again *= ds;
  this->ExpectNear(this->ReadAll(again), m * s);
  EXPECT_TRUE(host_leaf::TakeFaults().empty());
}

TYPED_TEST(MatrixProductsTest, BatchedProductsOverSeveralEntries) {
  using Host = HostMatrix<TypeParam>;
  using Matrix = CuComplexMatrix<TypeParam>;
  // Three independent 4x2 by 2x5 products.
  constexpr size_t kBatch = 3;
  std::vector<Host> as, bs;
  std::vector<Matrix> da, db, dc;
  CuPointerVector pa, pb, pc;
  for (size_t i = 0; i < kBatch; ++i) {
    as.push_back(Host::Random(4, 2));
    bs.push_back(Host::Random(2, 5));
    da.push_back(this->Upload(as.back()));
    db.push_back(this->Upload(bs.back()));
    // The results are allocated 4x5 up front, and the batched call writes into them through pc.
    dc.emplace_back(4, 5, this->context_.get());
  }
  for (size_t i = 0; i < kBatch; ++i) {
    pa.AppendAddress(da[i].GetData());
    pb.AppendAddress(db[i].GetData());
    pc.AppendAddress(dc[i].GetData());
  }
  // Called on da[0], but the work comes from the pointer lists; the single set of dimensions 4,2
  // and 2,5 describes every entry. Nothing stays queued afterwards.
  da[0].MultiplyBatched(pa, 4, 2, pb, 2, 5, pc);
  EXPECT_EQ(host_leaf::LiveNow().queued_work, 0u);
  for (size_t i = 0; i < kBatch; ++i) this->ExpectNear(this->ReadAll(dc[i]), as[i] * bs[i]);
}

TYPED_TEST(MatrixProductsTest, ErrorTableLeavesOperandsAndTargetUnchanged) {
  using Host = HostMatrix<TypeParam>;
  using Matrix = CuComplexMatrix<TypeParam>;
  auto a = this->Upload(Host::Random(2, 3));
  auto b = this->Upload(Host::Random(2, 3));
  // The inner dimensions 3 and 2 differ, so operator* throws out_of_range.
  EXPECT_THROW((void)(a * b), std::out_of_range);
  EXPECT_EQ(ThrownText([&] { (void)(a * b); }), "Matrix dimensions mismatch.");
  const auto* before = a.GetData();
  // A failed *= keeps a's buffer pointer and its 3 columns.
  EXPECT_THROW(a *= b, std::out_of_range);
  EXPECT_EQ(a.GetData(), before);
  EXPECT_EQ(a.GetCols(), 3u);

  auto target = this->Upload(Host::Random(1, 1));
  const auto* targetData = target.GetData();
  // A 0x3 left operand has a matching inner dimension 3 with c, so it reaches the zero-dimension
  // message and not the incompatibility one.
  Matrix empty(0, 3, this->context_.get());
  auto c = this->Upload(Host::Random(3, 2));
  struct Row {
    const Matrix* left;
    const Matrix* right;
    const char* text;
  };
  for (const Row& row : {Row{&empty, &c, "One of the matrices has a zero dimension. Can not multiply."},
                         Row{&a, &b, "Incompatible dimensions for multiplication. Can not multiply."}}) {
    // Multiply and MultiplySync report these cases as runtime_error, and the 1x1 target keeps its
    // buffer and shape.
    EXPECT_THROW(target.Multiply(*row.left, *row.right), std::runtime_error);
    EXPECT_EQ(ThrownText([&] { target.MultiplySync(*row.left, *row.right); }), row.text);
    EXPECT_EQ(target.GetData(), targetData);
    EXPECT_EQ(target.GetRows(), 1u);
    EXPECT_EQ(target.GetCols(), 1u);
  }

  // A failed allocation leaves every target as it was.
  const auto live = host_leaf::LiveNow();
  // The first device allocation after arming fails. a * c is a valid 2x3 by 3x2 product, so only
  // the 2x2 result's allocation can fail.
  host_leaf::FailCall(Call::Malloc, 1, kDeviceErrorMemoryAllocation);
  EXPECT_EQ(ThrownText([&] { target.Multiply(a, c); }), "Insufficient cuda memory.");
  EXPECT_EQ(target.GetData(), targetData);
  EXPECT_EQ(target.GetRows(), 1u);
  host_leaf::FailCall(Call::Malloc, 1, kDeviceErrorMemoryAllocation);
  EXPECT_EQ(ThrownText([&] { a *= c; }), "Insufficient cuda memory.");
  EXPECT_EQ(a.GetData(), before);
  host_leaf::FailCall(Call::Malloc, 1, kDeviceErrorMemoryAllocation);
  EXPECT_EQ(ThrownText([&] { (void)(a * c); }), "Insufficient cuda memory.");
  // The whole live-resource snapshot must match, so none of the three failed products leaves a
  // block, handle or queued work behind.
  EXPECT_EQ(host_leaf::LiveNow(), live);
}

TYPED_TEST(MatrixProductsTest, CublasFailuresWriteTheirLineAndLeaveNothingBehind) {
  using Host = HostMatrix<TypeParam>;
  auto a = this->Upload(Host::Random(3, 2));
  auto b = this->Upload(Host::Random(2, 3));
  auto target = this->Upload(Host::Random(3, 3));
  CuPointerVector pa, pb, pc;
  pa.AppendAddress(a.GetData());
  pb.AppendAddress(b.GetData());
  pc.AppendAddress(target.GetData());
  // stderr must be exactly one line naming the cuBLAS error with a line number and a file.
  const std::regex line(R"(cuBLAS Error at line \d+ in file \S+\n)");
  struct Row {
    Call call;
    std::function<void()> run;
    const char* text;
  };
  // Each row fails one cuBLAS call. The non-batched paths all throw the same text whichever of
  // create, gemm or destroy failed.
  const std::vector<Row> rows = {
      {Call::BlasGemm3m, [&] { (void)(a * b); }, "Unable to get cublas  handle"},
      {Call::BlasGemm3m, [&] { a *= b; }, "Unable to get cublas  handle"},
      {Call::BlasCreate, [&] { target.Multiply(a, b); }, "Unable to get cublas  handle"},
      {Call::BlasGemm3m, [&] { target.Multiply(a, b); }, "Unable to get cublas  handle"},
      {Call::BlasDestroy, [&] { target.MultiplySync(a, b); }, "Unable to get cublas  handle"},
      {Call::BlasGemmBatched, [&] { a.MultiplyBatched(pa, 3, 2, pb, 2, 3, pc); }, "Batched Multiplication failed"},
  };
  for (const Row& row : rows) {
    // A fresh snapshot per row checks each row's cleanup on its own.
    const auto live = host_leaf::LiveNow();
    const auto* aData = a.GetData();
    // Fails the first matching call with status 13.
    host_leaf::FailCall(row.call, 1, 13);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ThrownText(row.run), row.text);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(written, line)) << written;
    EXPECT_EQ(a.GetData(), aData);
    EXPECT_EQ(a.GetCols(), 2u);
    // Device blocks and cuBLAS handles must return to their counts, so a failed product frees its
    // result and its handle.
    EXPECT_EQ(host_leaf::LiveNow().device_blocks, live.device_blocks);
    EXPECT_EQ(host_leaf::LiveNow().blas_handles, live.blas_handles);
  }
}

}  // namespace
}  // namespace zentrix::cuda_test
