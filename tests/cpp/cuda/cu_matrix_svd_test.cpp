// The truncated decompositions on the host stand-in: the truncation rules,
// dispatch by shape, results for matrices of chosen singular values, every
// code of both paths with its text and channel, and the decomposition result
// that the CPU engine uses.
#include <gtest/gtest.h>

#include <Eigen/QR>
#include <stdexcept>
#include <string>
#include <vector>

#include "cuda/cu_svd_result.hpp"
#include "cuda/cu_svd_truncation.hpp"
#include "cuda_test_support.hpp"
#include "engine/reference_svd.hpp"
#include "foundation/instruction_index.hpp"
#include "host_leaf.hpp"

namespace zentrix::cuda_test {
namespace {

using host_leaf::Call;

// CountFound counts values whose square, formed in T, is strictly above the threshold in double.
// For example, 2e-4 squares to 4e-8 and counts, while 9e-5 squares to 8.1e-9 and 0 squares to 0,
// and neither counts. A square that underflows to 0 never passes a threshold of 0.
TEST(SvdTruncation, SquaresFormedInTheElementTypeAndComparedInDouble) {
  // 1e-4 squared is 1e-8 exactly only in neither type: float rounds it above, double below.
  EXPECT_EQ(CountFound<float>({1e-4f}, 1e-8), static_cast<double>(1e-4f * 1e-4f) > 1e-8 ? 1u : 0u);
  EXPECT_EQ(CountFound<double>({1.0, 2e-4, 9e-5, 0.0}, 1e-8), 2u);
  EXPECT_EQ(CountFound<float>({1e-8f}, 1e-18), 1u);    // square 1e-16
  EXPECT_EQ(CountFound<float>({1e-11f}, 1e-18), 0u);   // square 1e-22
  EXPECT_EQ(CountFound<float>({1e-11f}, 1e-24), 1u);
  EXPECT_EQ(CountFound<double>({1e-200}, 0.0), 0u);    // underflows to 0
  EXPECT_EQ(CountFound<double>({1e-100}, 0.0), 1u);
}

TEST(SvdTruncation, RetainedCountTable) {
  struct Row {
    std::vector<double> values;
    size_t found;
    size_t max_kept;
    size_t expected;
  };
  // The expected counts start from the smaller of found and max_kept. A walk back from the last
  // value then drops tail entries while their summed squares stay below 1e-16.
  const std::vector<Row> rows = {
      {{0.9, 0.4, 0.1}, 3, 1, 1},              // maxKept 1
      {{0.9, 0.4, 0.1}, 3, 10, 3},             // the found count governs
      {{0.9, 0.4, 0.1}, 2, 10, 2},
      {{0.9, 0.4, 1e-9, 1e-9}, 4, 10, 2},      // tail squares sum below 1e-16
      {{0.9, 1e-9, 1e-9, 1e-9}, 4, 10, 4},     // walk reaches index 0: all k stay
      {{0.9, 0.4, 1e-8, 1e-9}, 4, 10, 3},      // 1e-16 + 1e-18 is not below 1e-16
      {{0.9, 0.4, 0.3}, 3, 2, 2},
  };
  for (const Row& row : rows) EXPECT_EQ(RetainedCount(row.values, row.found, row.max_kept), row.expected);
}

TEST(SvdTruncation, RenormalisationAndNearEquality) {
  // A squared norm 5e-10 away from 1 leaves the value as it was, while one 2e-9 away is rescaled
  // to unit norm. A lone 0.5f becomes exactly 1.
  std::vector<double> near{std::sqrt(1 + 5e-10)};
  Renormalise(near);
  EXPECT_EQ(near[0], std::sqrt(1 + 5e-10));
  std::vector<double> far{std::sqrt(1 + 2e-9), 0.0};
  Renormalise(far);
  EXPECT_NEAR(far[0], 1.0, 1e-15);
  std::vector<float> one{0.5f};
  Renormalise(one);
  EXPECT_EQ(one[0], 1.0f);

  // Values near zero compare within an absolute 1e-9, and large values compare relatively. One
  // float step at 1e6 (0.0625) counts as equal, while 0.001 at 1e3, about sixteen float steps,
  // does not.
  EXPECT_TRUE(IsNearlyEqualForSvd<double>(1e-9, 0));
  EXPECT_FALSE(IsNearlyEqualForSvd<double>(1.1e-9, 0));
  EXPECT_TRUE(IsNearlyEqualForSvd<double>(1e6, 1e6 * (1 + 1e-16)));
  EXPECT_FALSE(IsNearlyEqualForSvd<double>(1e6, 1e6 * (1 + 1e-14)));
  EXPECT_TRUE(IsNearlyEqualForSvd<float>(1e6f, 1e6f + 0.0625f));
  EXPECT_FALSE(IsNearlyEqualForSvd<float>(1e3f, 1e3f + 0.001f));
  EXPECT_TRUE(IsNearlyEqualForSvd<float>(5e-10f, 0.0f));
}

// Fixture shared by the decomposition tests. u_, v_ and s_ receive SVD output and are reused
// across calls.
template <class T>
class MatrixSvdTest : public DeviceTest<T> {
 protected:
  using Matrix = CuComplexMatrix<T>;
  using Host = HostMatrix<T>;
  using HostD = HostMatrix<double>;

  void SetUp() override {
    DeviceTest<T>::SetUp();
    host_leaf::TakeFaults();
  }
  void TearDown() override {
    host_leaf::ClearInjections();
    const auto faults = host_leaf::TakeFaults();
    EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
  }

  // The Q factor of a random matrix's QR is an n x n orthogonal matrix. Multiplying by the
  // identity forms it densely.
  static HostD Unitary(Eigen::Index n) {
    Eigen::HouseholderQR<HostD> qr(HostD::Random(n, n));
    return qr.householderQ() * HostD::Identity(n, n);
  }

  // rows x cols with the given singular values (and zeros after them).
  static Host Chosen(size_t rows, size_t cols, const std::vector<double>& values) {
    // U sigma V^H with orthogonal U and V has exactly the given singular values, up to rounding.
    // values.size() must not exceed min(rows, cols).
    HostD sigma = HostD::Zero(rows, cols);
    for (size_t i = 0; i < values.size(); ++i) sigma(i, i) = values[i];
    return (Unitary(rows) * sigma * Unitary(cols).adjoint()).template cast<std::complex<T>>();
  }

  static Host ReadAll(const Matrix& matrix) {
    Host host(matrix.GetRows(), matrix.GetCols());
    if (host.size() != 0) {
      EXPECT_TRUE(
          leaf::Memcpy(host.data(), matrix.GetData(), host.size() * sizeof(std::complex<T>), CopyKind::DeviceToHost)
              .Ok());
    }
    return host;
  }

  static std::vector<T> ReadValues(const CuRealVector<T>& s) {
    std::vector<T> values(s.GetSize());
    if (!values.empty()) {
      EXPECT_TRUE(leaf::Memcpy(values.data(), s.GetData(), values.size() * sizeof(T), CopyKind::DeviceToHost).Ok());
    }
    return values;
  }

  // Element tolerance for singular values read back in T.
  static double Tolerance() { return std::is_same_v<T, float> ? 2e-4 : 1e-10; }

  Matrix u_{nullptr};
  Matrix v_{nullptr};
  CuRealVector<T> s_;
};

TYPED_TEST_SUITE(MatrixSvdTest, Precisions);

// Of {0.8, 0.5, 0.3, 1e-5}, three values are found. They come back divided by sqrt(0.98) ≈
// 0.98995, so 0.8 becomes about 0.8081.
TYPED_TEST(MatrixSvdTest, ChosenSingularValuesComeBackRenormalisedWithVItself) {
  using Host = HostMatrix<TypeParam>;
  const std::vector<double> chosen{0.8, 0.5, 0.3, 1e-5};  // the last square is below 1e-8
  const double keptNorm = std::sqrt(0.64 + 0.25 + 0.09);
  struct Shape {
    size_t rows, cols;
    Call path;
  };
  // Square input dispatches to the gesvd call and tall or wide input to gesvdj. Each SVD must make
  // exactly one call on its path.
  for (const Shape shape : {Shape{6, 6, Call::SolverGesvd}, Shape{8, 5, Call::SolverGesvdj},
                            Shape{4, 7, Call::SolverGesvdj}}) {
    SCOPED_TRACE(std::to_string(shape.rows) + "x" + std::to_string(shape.cols));
    // Without truncateU, U keeps all min(rows, cols) columns; with it, U keeps only the three kept
    // columns. V always has three.
    for (bool truncateU : {false, true}) {
      // The outputs are reset with the fixture's context on every pass, so the shape checks see
      // only this call's results.
      this->u_ = CuComplexMatrix<TypeParam>(this->context_.get());
      this->v_ = CuComplexMatrix<TypeParam>(this->context_.get());
      const Host a = this->Chosen(shape.rows, shape.cols, chosen);
      const size_t calls = host_leaf::CallCount(shape.path);
      auto device = this->Upload(a);
      device.SVD(&this->u_, &this->v_, &this->s_, 16, truncateU);
      EXPECT_EQ(host_leaf::CallCount(shape.path), calls + 1);
      const auto values = this->ReadValues(this->s_);
      ASSERT_EQ(values.size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(values[i], chosen[i] / keptNorm, this->Tolerance());
      const size_t k0 = std::min(shape.rows, shape.cols);
      EXPECT_EQ(this->u_.GetRows(), shape.rows);
      EXPECT_EQ(this->u_.GetCols(), truncateU ? 3u : k0);
      EXPECT_EQ(this->v_.GetRows(), shape.cols);
      EXPECT_EQ(this->v_.GetCols(), 3u);
      // Only the first three columns of U pair with the kept values.
      const Host u = this->ReadAll(this->u_).leftCols(3);
      const Host v = this->ReadAll(this->v_);
      Host sigma = Host::Zero(3, 3);
      for (size_t i = 0; i < 3; ++i) sigma(i, i) = values[i];
      const Host rebuilt = u * sigma * v.adjoint();
      // The rebuild is compared against a scaled by the same renormalisation as the values.
      EXPECT_LE(static_cast<double>((rebuilt - a / static_cast<TypeParam>(keptNorm)).norm()), 1e-4);
    }
  }
}

TYPED_TEST(MatrixSvdTest, CapsAndTinyShapes) {
  using Host = HostMatrix<TypeParam>;
  // maxKept 1: one value, renormalised to 1.
  auto a = this->Upload(this->Chosen(5, 3, {0.6, 0.5, 0.2}));
  // With maxKept 1, one value renormalises to 1. U keeps min(5, 3) = 3 columns because truncateU
  // is false.
  a.SVD(&this->u_, &this->v_, &this->s_, 1, false);
  EXPECT_EQ(this->ReadValues(this->s_), std::vector<TypeParam>{1});
  EXPECT_EQ(this->u_.GetCols(), 3u);
  EXPECT_EQ(this->v_.GetCols(), 1u);
  // A row and a column give one value at most.
  for (auto shape : {std::pair<size_t, size_t>{1, 6}, {6, 1}}) {
    auto line = this->Upload(Host::Random(shape.first, shape.second));
    line.SVD(&this->u_, &this->v_, &this->s_, 8, true);
    EXPECT_EQ(this->s_.GetSize(), 1u);
    EXPECT_NEAR(this->ReadValues(this->s_)[0], 1, 1e-6);
  }
  // A 0x4 matrix throws before any solver call.
  CuComplexMatrix<TypeParam> empty(0, 4, this->context_.get());
  EXPECT_EQ(ThrownText([&] { empty.SVD(&this->u_, &this->v_, &this->s_, 4, false); }),
            "Cannot decompose an empty matrix.");
}

TYPED_TEST(MatrixSvdTest, SolverGetsToleranceAndSweeps) {
  auto a = this->Upload(this->Chosen(6, 3, {0.9, 0.3, 0.1}));
  // host_leaf records the parameters passed to the Jacobi solver: in double, machine epsilon; in
  // float, 1e-6f widened to double; and 100 sweeps. A gesvdj_infos count of zero afterwards shows
  // the info object was released.
  a.SVD(&this->u_, &this->v_, &this->s_, 4, false);
  const auto record = host_leaf::LastGesvdj();
  const double expected = std::is_same_v<TypeParam, float> ? 9.999999974752427e-07 : 2.220446049250313e-16;
  EXPECT_EQ(record.tolerance, expected);
  EXPECT_EQ(record.max_sweeps, 100);
  EXPECT_EQ(host_leaf::LiveNow().gesvdj_infos, 0u);
}

TEST(MatrixSvdDouble, NonSquareSplitsAreAccurateToDoublePrecision) {
  // The Jacobi path stops at its tolerance: a double split must be orthogonal
  // and match Eigen's decomposition far below single precision.
  using HostD = HostMatrix<double>;
  auto context = std::make_unique<CuContext<double>>();
  for (const auto& [rows, cols] : {std::pair<Eigen::Index, Eigen::Index>{9, 5}, {5, 9}, {16, 4}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    const HostD a = HostD::Random(rows, cols);
    // Eigen's Jacobi singular values, divided by their norm, are the reference because the device
    // values come back renormalised.
    const Eigen::VectorXd reference = EigenJacobiSingularValues(a);
    const double norm = reference.norm();
    CuComplexMatrix<double> device(a.data(), size_t(rows), size_t(cols), context.get());
    CuComplexMatrix<double> u(context.get()), v(context.get());
    CuRealVector<double> s;
    // The cap of 64 exceeds k for every shape, so it never limits the count here.
    device.SVD(&u, &v, &s, 64, true);
    const Eigen::Index k = std::min(rows, cols);
    ASSERT_EQ(s.GetSize(), size_t(k));
    std::vector<double> values(static_cast<size_t>(k));
    ASSERT_TRUE(leaf::Memcpy(values.data(), s.GetData(), values.size() * sizeof(double), CopyKind::DeviceToHost).Ok());
    HostD hu(rows, k), hv(cols, k);
    ASSERT_TRUE(leaf::Memcpy(hu.data(), u.GetData(), hu.size() * sizeof(std::complex<double>), CopyKind::DeviceToHost).Ok());
    ASSERT_TRUE(leaf::Memcpy(hv.data(), v.GetData(), hv.size() * sizeof(std::complex<double>), CopyKind::DeviceToHost).Ok());
    for (Eigen::Index i = 0; i < k; ++i) EXPECT_NEAR(values[size_t(i)], reference(i) / norm, 1e-12);
    // Both factors must have orthonormal columns to 1e-12.
    EXPECT_LE((hu.adjoint() * hu - HostD::Identity(k, k)).norm(), 1e-12);
    EXPECT_LE((hv.adjoint() * hv - HostD::Identity(k, k)).norm(), 1e-12);
    HostD sigma = HostD::Zero(k, k);
    for (Eigen::Index i = 0; i < k; ++i) sigma(i, i) = values[size_t(i)];
    EXPECT_LE((hu * sigma * hv.adjoint() - a / norm).norm(), 1e-12);
  }
}

TYPED_TEST(MatrixSvdTest, ZeroMatricesOnEachPath) {
  using Host = HostMatrix<TypeParam>;
  // The instruction index shows up as "@: 41" in the relax notices.
  CurrentInstructionIndex.store(41);
  auto square = this->Upload(Host::Zero(4, 4));
  // The square path reports zero input with prefix _1 and code -10.
  EXPECT_EQ(ThrownText([&] { square.SVD(&this->u_, &this->v_, &this->s_, 4, false); }),
            "_1: Error Code: -10 Error working with matrices: 4X4");
  auto tall = this->Upload(Host::Zero(8, 4));
  ::testing::internal::CaptureStdout();
  const std::string thrown = ThrownText([&] { tall.SVD(&this->u_, &this->v_, &this->s_, 4, false); });
  const std::string written = ::testing::internal::GetCapturedStdout();
  // For the zero tall matrix, float relaxes its threshold twice, printing 2.A and 2.B, then fails
  // with -12. Double throws a different text and prints nothing.
  if constexpr (std::is_same_v<TypeParam, float>) {
    EXPECT_EQ(thrown, "_2: Error Code: -12 Error working with matrices: 8X4");
    EXPECT_EQ(written,
              "CudaBasedSVD2_2_f: 2.A No Singular Values Found. @: 41 Relaxing\n"
              "2.B No Singular Values Found. @: 41 Relaxing\n"
              "CudaBasedSVD2_2_f: Error -12: No Singular Values Found");
  } else {
    EXPECT_EQ(thrown, "Couldnt reliably find singular values. Try with a higher threshold");
    EXPECT_EQ(written, "");
  }
}

TEST(MatrixSvdFloat, RelaxedCountContinuesAfterTheFirstNotice) {
  // This test builds its own context, so it skips when no device is available.
  if (!DeviceAvailable()) GTEST_SKIP();
  CuContext<float> context;
  HostMatrix<float> a = HostMatrix<float>::Zero(6, 3);
  // 5e-7 squares to 2.5e-13, so the first count misses both values. One relaxation finds both,
  // giving two values and only the 2.A notice.
  a(0, 0) = 1e-6f;  // square 1e-12: found only with 1e-18
  a(1, 1) = 5e-7f;
  CurrentInstructionIndex.store(7);
  CuComplexMatrix<float> device(a.data(), 6, 3, &context), u(&context), v(&context);
  CuRealVector<float> s;
  ::testing::internal::CaptureStdout();
  device.SVD(&u, &v, &s, 4, false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CudaBasedSVD2_2_f: 2.A No Singular Values Found. @: 7 Relaxing\n");
  EXPECT_EQ(s.GetSize(), 2u);
}

// Every code of the Jacobi path reached by an injected failure, with its report.
TYPED_TEST(MatrixSvdTest, JacobiCodesAndReports) {
  using Host = HostMatrix<TypeParam>;
  // Float reports read "Error <code>: <text>" with no trailing newline, while double reports read
  // "Error: <code>: <text>" ending with a newline.
  const bool single = std::is_same_v<TypeParam, float>;
  struct Row {
    Call call;
    size_t nth;
    int64_t code;
    std::string message;
  };
  const std::string init = "cuSOLVER initialization failed with error code: 13";
  // Each injected Memcpy failure maps to its own code: the first to -9, the second to -11, the
  // third to -13.
  const std::vector<Row> rows = {
      {Call::SolverCreateGesvdjInfo, 1, -1, init},
      {Call::SolverSetGesvdjTolerance, 1, -2, init},
      {Call::SolverSetGesvdjMaxSweeps, 1, -3, init},
      {Call::SolverGesvdjBufferSize, 1, -5, "Unable to allocate cuda memory"},
      {Call::Malloc, 4, -5, "Unable to allocate cuda memory"},  // S, U, V, then the scratch buffer
      {Call::DeviceSynchronize, 1, -8, "Device Synchronize Error"},
      {Call::Memcpy, 1, -9, "Unable to copy from CUDA"},
      {Call::Memcpy, 2, -11, "Unable to copy from CUDA"},
      {Call::Memcpy, 3, -13, "Unable to copy from CUDA"},
  };
  const Host a = this->Chosen(8, 4, {0.9, 0.3, 0.2, 0.1});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    // A fresh context per row keeps earlier rows' allocations from shifting which call counts as
    // nth.
    CuContext<TypeParam> context;
    CuComplexMatrix<TypeParam> device(a.data(), 8, 4, &context), u(&context), v(&context);
    CuRealVector<TypeParam> s;
    host_leaf::FailCall(row.call, row.nth, 13);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ThrownText([&] { device.SVD(&u, &v, &s, 8, false); }),
              "_2: Error Code: " + std::to_string(row.code) + " Error working with matrices: 8X4");
    const std::string written = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(written, single ? "CudaBasedSVD2_2_f: Error " + std::to_string(row.code) + ": " + row.message
                              : "CudaBasedSVD2_2_d: Error: " + std::to_string(row.code) + ": " + row.message + "\n");
    // Injections are cleared inside the loop so the next row starts unarmed. The info count shows
    // the info object was released on every failure path.
    host_leaf::ClearInjections();
    EXPECT_EQ(host_leaf::LiveNow().gesvdj_infos, 0u);
  }

  // The decomposition's own failure, with the status word read back (-6) or not (-7).
  for (bool readBack : {true, false}) {
    CuContext<TypeParam> context;
    CuComplexMatrix<TypeParam> device(a.data(), 8, 4, &context), u(&context), v(&context);
    CuRealVector<TypeParam> s;
    host_leaf::FailCall(Call::SolverGesvdj, 1, 6);
    // Failing the first copy after the solver call prevents the status word from being read back.
    if (!readBack) host_leaf::FailCall(Call::Memcpy, 1, 1);
    ::testing::internal::CaptureStdout();
    const std::string thrown = ThrownText([&] { device.SVD(&u, &v, &s, 8, false); });
    const std::string written = ::testing::internal::GetCapturedStdout();
    const int64_t code = readBack ? -6 : -7;
    EXPECT_EQ(thrown, "_2: Error Code: " + std::to_string(code) + " Error working with matrices: 8X4");
    const std::string failed = "cusolverDnZgesvdj failed with error code: 6";
    // For float, only the leading report and a later fragment are checked. For double, the whole
    // text is checked, including the Rows/Cols line.
    if (single) {
      EXPECT_EQ(written.rfind("CudaBasedSVD2_2_f: Error -6: " + failed + "\n", 0), 0u) << written;
      const std::string tail = readBack ? "Device Info after SVD: " : "Error -7: Unable to copy from CUDA\n";
      EXPECT_NE(written.find(tail), std::string::npos) << written;
    } else {
      std::string expected = "CudaBasedSVD2_2_d: Error: -6: " + failed + "\nRows: 8Cols: 4\n";
      if (!readBack) expected += "CudaBasedSVD2_2_d: Error: -7: Unable to copy from CUDA\n";
      EXPECT_EQ(written, expected);
    }
    host_leaf::ClearInjections();
  }

  // Status words the solver reports.
  for (int word : {-3, 2}) {
    CuContext<TypeParam> context;
    CuComplexMatrix<TypeParam> device(a.data(), 8, 4, &context), u(&context), v(&context);
    CuRealVector<TypeParam> s;
    // A negative word reports its absolute value as the wrong parameter, and a positive one
    // reports non-convergence. Both throw the solver's own text with code -10 instead of the usual
    // _2 error form.
    host_leaf::SetSolverStatusWord(word);
    const std::string thrown = ThrownText([&] { device.SVD(&u, &v, &s, 8, false); });
    host_leaf::ClearInjections();
    const std::string expected =
        word < 0 ? (single ? "CudaBasedSVD2_2_f: Error -10: -10 : cusolverDnZgesvdj ith parameter is wrong: 3"
                           : "CudaBasedSVD2_2_d: Error -10: cusolverDnZgesvdj ith parameter is wrong: 3")
                 : (single ? "CudaBasedSVD2_2_f: Error -10: -10 : cusolverDnZgesvdj did not converge. devInfo: 2"
                           : "CudaBasedSVD2_2_d: Error-10: cusolverDnZgesvdj did not converge. devInfo: 2");
    EXPECT_EQ(thrown, expected);
    EXPECT_EQ(host_leaf::LiveNow().gesvdj_infos, 0u);
  }
}

// Every failure on the square path shows up only in the thrown text; nothing is printed to stdout.
TYPED_TEST(MatrixSvdTest, SquareCodesPrintNothing) {
  using Host = HostMatrix<TypeParam>;
  struct Row {
    Call call;
    size_t nth;
    int64_t code;
  };
  const std::vector<Row> rows = {
      {Call::SolverGesvdBufferSize, 1, -2}, {Call::Malloc, 4, -3},  {Call::SolverGesvd, 1, -5},
      {Call::DeviceSynchronize, 1, -6},     {Call::Memcpy, 1, -7},  {Call::Memcpy, 2, -9},
      {Call::Memcpy, 3, -11},
  };
  const Host a = this->Chosen(4, 4, {0.9, 0.3, 0.2, 0.1});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    CuContext<TypeParam> context;
    CuComplexMatrix<TypeParam> device(a.data(), 4, 4, &context), u(&context), v(&context);
    CuRealVector<TypeParam> s;
    host_leaf::FailCall(row.call, row.nth, 13);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ThrownText([&] { device.SVD(&u, &v, &s, 8, false); }),
              "_1: Error Code: " + std::to_string(row.code) + " Error working with matrices: 4X4");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    host_leaf::ClearInjections();
  }
  {
    CuContext<TypeParam> context;
    CuComplexMatrix<TypeParam> device(a.data(), 4, 4, &context), u(&context), v(&context);
    CuRealVector<TypeParam> s;
    // A positive status word on the square path gives -8.
    host_leaf::SetSolverStatusWord(1);
    EXPECT_EQ(ThrownText([&] { device.SVD(&u, &v, &s, 8, false); }),
              "_1: Error Code: -8 Error working with matrices: 4X4");
    host_leaf::ClearInjections();
    // The square path itself requires rows >= cols.
    CuComplexMatrix<TypeParam> wide(Host::Random(3, 4).eval().data(), 3, 4, &context);
    EXPECT_EQ(wide.CudaBasedSVDSquare(&u, &v, &s, 8, false), -1);
  }
}

// The result tests reuse the decomposition fixture and its helpers.
template <class T>
using SvdResultTest = MatrixSvdTest<T>;
TYPED_TEST_SUITE(SvdResultTest, Precisions);

TYPED_TEST(SvdResultTest, ShapesCountsAndCopies) {
  using Host = HostMatrix<TypeParam>;
  const Host square = Host::Random(64, 64);
  // A cap of 16 on a 64x64 matrix keeps 16 values and gives V the shape {16, 64}.
  CuSvdResult<TypeParam> capped(square.data(), 64, 64, 16, this->context_.get());
  EXPECT_EQ(capped.GetSingularValueCount(), 16u);
  EXPECT_EQ(capped.GetVShape(), (std::pair<size_t, size_t>{16, 64}));
  EXPECT_EQ(capped.GetUShape(), (std::pair<size_t, size_t>{64, 64}));

  // Only two nonzero values exist, so only two are kept despite the cap of 64. For the 128x32
  // input, U reports {32, 128} and V reports {2, 32}.
  const Host tall = this->Chosen(128, 32, {0.8, 0.6});
  CuSvdResult<TypeParam> result(tall.data(), 128, 32, 64, this->context_.get());
  EXPECT_EQ(result.GetUShape(), (std::pair<size_t, size_t>{32, 128}));
  EXPECT_EQ(result.GetVShape(), (std::pair<size_t, size_t>{2, 32}));
  Host u(128, 32), v(32, 2);
  result.CopyUToHost(u.data());
  result.CopyVToHost(v.data());
  // The value copy resizes its target to the kept count: nine entries shrink to two, and an empty
  // vector grows to two.
  std::vector<TypeParam> longer(9, 7), empty;
  result.CopySingularValuesToHost(longer);
  result.CopySingularValuesToHost(empty);
  EXPECT_EQ(longer.size(), 2u);
  EXPECT_EQ(empty, longer);
  Host sigma = Host::Zero(2, 2);
  sigma(0, 0) = longer[0];
  sigma(1, 1) = longer[1];
  // The rebuild compares against tall itself because 0.64 + 0.36 = 1 makes the renormalisation a
  // no-op.
  EXPECT_LE(static_cast<double>((u.leftCols(2) * sigma * v.adjoint() - tall).norm()), 1e-4);
  // Print is only run, and its output is not checked.
  result.Print("ignored");
}

TYPED_TEST(SvdResultTest, FailedConstructionLeavesNothing) {
  using Host = HostMatrix<TypeParam>;
  const auto live = host_leaf::LiveNow();
  const Host zero = Host::Zero(6, 6);
  // A zero 6x6 input throws from the square path inside the constructor.
  EXPECT_EQ(ThrownText([&] { CuSvdResult<TypeParam>(zero.data(), 6, 6, 4, this->context_.get()); }),
            "_1: Error Code: -10 Error working with matrices: 6X6");
  const Host a = Host::Random(6, 6);
  host_leaf::FailCall(Call::Malloc, 1, kDeviceErrorMemoryAllocation);
  EXPECT_EQ(ThrownText([&] { CuSvdResult<TypeParam>(a.data(), 6, 6, 4, this->context_.get()); }),
            "Insufficient cuda memory.");
  host_leaf::FailCall(Call::Memcpy, 3, 1);  // the copy back of the kept values
  // Only that some exception leaves the constructor is checked.
  EXPECT_NE(ThrownText([&] { CuSvdResult<TypeParam>(a.data(), 6, 6, 4, this->context_.get()); }), "nothing thrown");
  host_leaf::ClearInjections();
  const auto after = host_leaf::LiveNow();
  // The context's scratch buffer may have grown; nothing else stays.
  EXPECT_LE(after.device_blocks, live.device_blocks + 1);
  EXPECT_EQ(after.gesvdj_infos, live.gesvdj_infos);
}

}  // namespace
}  // namespace zentrix::cuda_test
