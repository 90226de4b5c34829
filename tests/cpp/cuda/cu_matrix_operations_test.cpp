// The matrix operations and their kernels on the host stand-in, checked
// against Eigen: one table of operations over shapes that are no multiple of
// the block sizes, the exact cases, the errors and the empty grids.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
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
using host_leaf::CallCount;

// Typed fixture adding host-side helpers for building, reading and comparing device matrices.
template <class T>
class MatrixOperationsTest : public DeviceTest<T> {
 protected:
  using Matrix = CuComplexMatrix<T>;
  using Host = HostMatrix<T>;
  using Element = typename CuComplexTraits<T>::complex_type;

  Matrix Make(const Host& host) {
    // A shape with no elements is built with the allocating constructor rather than uploaded.
    if (host.size() == 0) return Matrix(host.rows(), host.cols(), this->context_.get());
    return this->Upload(host);
  }

  // Reads the whole matrix in one device-to-host copy, so the device storage must be GetRows x
  // GetCols contiguous elements in the host matrix's layout. An empty matrix is not copied.
  static Host ReadAll(const Matrix& matrix) {
    Host host(matrix.GetRows(), matrix.GetCols());
    if (host.size() != 0) {
      EXPECT_TRUE(leaf::Memcpy(host.data(), matrix.GetData(), host.size() * sizeof(Element), CopyKind::DeviceToHost)
                      .Ok());
    }
    return host;
  }

  // Eigen's Random fills the real and imaginary parts with values in [-1, 1].
  static Host Random(size_t rows, size_t cols) { return Host::Random(rows, cols); }

  // A device array of reals.
  struct Reals {
    CuRealVector<T> vector;
    explicit Reals(const std::vector<T>& values) {
      // The values are added one Append at a time, so the vector grows by its usual doubling.
      for (T value : values) vector.Append(value);
    }
  };
};
TYPED_TEST_SUITE(MatrixOperationsTest, Precisions);

// Within a few units in the last place of the larger part of the reference.
template <class T>
::testing::AssertionResult Close(const HostMatrix<T>& got, const HostMatrix<T>& want, double ulps) {
  // The shape is checked first so the element loop never indexes outside either matrix.
  if (got.rows() != want.rows() || got.cols() != want.cols()) {
    return ::testing::AssertionFailure() << "shape " << got.rows() << " x " << got.cols() << ", want "
                                         << want.rows() << " x " << want.cols();
  }
  // The tolerance is ulps times epsilon times the modulus of the wanted value, floored at the
  // smallest normal T. For float with 8 ulps and a wanted modulus of 2, that is 8 x 1.19e-7 x 2,
  // about 1.9e-6.
  const double eps = std::numeric_limits<T>::epsilon();
  for (Eigen::Index c = 0; c < got.cols(); ++c) {
    for (Eigen::Index r = 0; r < got.rows(); ++r) {
      const double scale = std::max<double>(std::abs(want(r, c)), std::numeric_limits<T>::min());
      // The difference is taken in double, so the comparison itself adds no rounding in T.
      if (std::abs(std::complex<double>(got(r, c)) - std::complex<double>(want(r, c))) > ulps * eps * scale) {
        return ::testing::AssertionFailure() << "(" << r << ", " << c << "): " << got(r, c) << ", want " << want(r, c);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TYPED_TEST(MatrixOperationsTest, EveryOperationMatchesEigen) {
  using T = TypeParam;
  using M = CuComplexMatrix<T>;
  using H = HostMatrix<T>;
  using E = typename CuComplexTraits<T>::complex_type;
  // z and ze are the same value, one as std::complex for Eigen and one in the device element type.
  const std::complex<T> z(T(0.75), T(-1.25));
  const E ze{z.real(), z.imag()};
  const T s = T(-1.5);
  // other is 3 x 4 whatever the shape under test, so index (2, 1) is always in range for the
  // ScaledByElement and MultiplyByElement operations.
  const H other = this->Random(3, 4);  // the matrix whose element (2, 1) scales
  const std::complex<T> o = other(2, 1);

  struct Operation {
    const char* name;
    // The device form takes a, b and the other matrix by reference and may change them; the last
    // argument is passed empty and unused.
    std::function<H(M&, M&, M&, const H&)> device;  // a, b, the other matrix; v
    std::function<H(const H&, const H&, const H&)> reference;
    // These mark operations that index the last or first row or column, which shapes with zero
    // rows or columns cannot have.
    bool needs_row = false;
    bool needs_col = false;
  };
  auto read = [this](const M& m) { return this->ReadAll(m); };
  // The table includes aliasing cases: a += a, a product written into a, and a scaling by one of
  // a's own elements. In the AddScaledByElement case onto a 5 x 5 target the result must be a
  // times o, so a target of another shape is replaced rather than added to.
  std::vector<Operation> operations = {
      {"a * real", [&](M& a, M&, M&, const H&) { return read(a * s); }, [&](const H& a, const H&, const H&) -> H { return a * s; }},
      {"a * complex", [&](M& a, M&, M&, const H&) { return read(a * ze); }, [&](const H& a, const H&, const H&) -> H { return a * z; }},
      {"a / real", [&](M& a, M&, M&, const H&) { return read(a / s); }, [&](const H& a, const H&, const H&) -> H { return a / std::complex<T>(s); }},
      {"a / complex", [&](M& a, M&, M&, const H&) { return read(a / ze); }, [&](const H& a, const H&, const H&) -> H { return a / z; }},
      {"a *= real", [&](M& a, M&, M&, const H&) { a *= s; return read(a); }, [&](const H& a, const H&, const H&) -> H { return a * s; }},
      {"a *= complex", [&](M& a, M&, M&, const H&) { a *= ze; return read(a); }, [&](const H& a, const H&, const H&) -> H { return a * z; }},
      {"a /= real", [&](M& a, M&, M&, const H&) { a /= s; return read(a); }, [&](const H& a, const H&, const H&) -> H { return a / std::complex<T>(s); }},
      {"a /= complex", [&](M& a, M&, M&, const H&) { a /= ze; return read(a); }, [&](const H& a, const H&, const H&) -> H { return a / z; }},
      {"a + b", [&](M& a, M& b, M&, const H&) { return read(a + b); }, [](const H& a, const H& b, const H&) -> H { return a + b; }},
      {"a - b", [&](M& a, M& b, M&, const H&) { return read(a - b); }, [](const H& a, const H& b, const H&) -> H { return a - b; }},
      {"a += b", [&](M& a, M& b, M&, const H&) { a += b; return read(a); }, [](const H& a, const H& b, const H&) -> H { return a + b; }},
      {"a -= b", [&](M& a, M& b, M&, const H&) { a -= b; return read(a); }, [](const H& a, const H& b, const H&) -> H { return a - b; }},
      {"a += a", [&](M& a, M&, M&, const H&) { a += a; return read(a); }, [](const H& a, const H&, const H&) -> H { return a + a; }},
      {"Conjugate", [&](M& a, M&, M&, const H&) { return read(a.Conjugate()); }, [](const H& a, const H&, const H&) -> H { return a.conjugate(); }},
      {"Adjoint", [&](M& a, M&, M&, const H&) { return read(a.Adjoint()); }, [](const H& a, const H&, const H&) -> H { return a.adjoint(); }},
      {"AdjointInPlace", [&](M& a, M&, M&, const H&) { a.AdjointInPlace(); return read(a); }, [](const H& a, const H&, const H&) -> H { return a.adjoint(); }},
      {"ElementwiseMultiply", [&](M& a, M& b, M& o2, const H&) { M r(o2.GetContext()); a.ElementwiseMultiply(b, r); return read(r); },
       [](const H& a, const H& b, const H&) -> H { return a.cwiseProduct(b); }},
      {"ElementwiseMultiply into a", [&](M& a, M& b, M&, const H&) { a.ElementwiseMultiply(b, a); return read(a); },
       [](const H& a, const H& b, const H&) -> H { return a.cwiseProduct(b); }},
      {"AssignScaledByElement into empty", [&](M& a, M&, M& w, const H&) { M t(a.GetContext()); t.AssignScaledByElement(a, w, 2, 1); return read(t); },
       [&](const H& a, const H&, const H&) -> H { return a * o; }},
      {"AssignScaledByElement reusing storage", [&](M& a, M& b, M& w, const H&) { b.AssignScaledByElement(a, w, 2, 1); return read(b); },
       [&](const H& a, const H&, const H&) -> H { return a * o; }},
      {"AddScaledByElement twice", [&](M& a, M& b, M& w, const H&) { b.AddScaledByElement(a, w, 2, 1); b.AddScaledByElement(a, w, 2, 1); return read(b); },
       [&](const H& a, const H& b, const H&) -> H { return (b + a * o) + a * o; }},
      {"AddScaledByElement onto another shape", [&](M& a, M&, M& w, const H&) { M t(5, 5, a.GetContext()); t.AddScaledByElement(a, w, 2, 1); return read(t); },
       [&](const H& a, const H&, const H&) -> H { return a * o; }},
      {"MultiplyByElement", [&](M& a, M&, M& w, const H&) { a.MultiplyByElement(w, 2, 1); return read(a); },
       [&](const H& a, const H&, const H&) -> H { return a * o; }},
      {"MultiplyByElement of its own last element", [&](M& a, M&, M&, const H&) { a.MultiplyByElement(a, a.GetRows() - 1, a.GetCols() - 1); return read(a); },
       [&](const H& a, const H&, const H&) -> H { return a * a(a.rows() - 1, a.cols() - 1); }, true, true},
      {"MultiplyRow", [&](M& a, M&, M&, const H&) { a.MultiplyRow(a.GetRows() - 1, s); return read(a); },
       [&](const H& a, const H&, const H&) -> H { H r = a; r.row(a.rows() - 1) *= s; return r; }, true},
      {"DivideRow", [&](M& a, M&, M&, const H&) { a.DivideRow(0, s); return read(a); },
       [&](const H& a, const H&, const H&) -> H { H r = a; r.row(0) /= std::complex<T>(s); return r; }, true},
      {"MultiplyColumn", [&](M& a, M&, M&, const H&) { a.MultiplyColumn(a.GetCols() - 1, s); return read(a); },
       [&](const H& a, const H&, const H&) -> H { H r = a; r.col(a.cols() - 1) *= s; return r; }, false, true},
      {"DivideColumn", [&](M& a, M&, M&, const H&) { a.DivideColumn(0, s); return read(a); },
       [&](const H& a, const H&, const H&) -> H { H r = a; r.col(0) /= std::complex<T>(s); return r; }, false, true},
  };

  struct Shape {
    size_t rows, cols;
  };
  // 33 x 17 and 257 x 3 cover partial blocks, 1 x 40 is a single row, and 0 x 5 and 4 x 0 are
  // empty grids.
  const Shape shapes[] = {{1, 1}, {1, 40}, {33, 17}, {257, 3}, {0, 5}, {4, 0}};
  for (const Shape& shape : shapes) {
    for (const Operation& op : operations) {
      // Skips operations that need a row or column the empty shape lacks.
      if ((op.needs_row && shape.rows == 0) || (op.needs_col && shape.cols == 0)) continue;
      const H a = this->Random(shape.rows, shape.cols);
      const H b = this->Random(shape.rows, shape.cols);
      M da = this->Make(a);
      M db = this->Make(b);
      M dother = this->Make(other);
      // The launch count is taken before the operation so an empty shape can be shown to launch no
      // kernel.
      const size_t launches = CallCount(Call::Launch);
      const H got = op.device(da, db, dother, H());
      const H want = op.reference(a, b, other);
      // Up to 8 ulps, which allows the extra rounding of complex division.
      EXPECT_TRUE(Close<T>(got, want, 8)) << op.name << " on " << shape.rows << " x " << shape.cols;
      if (shape.rows * shape.cols == 0) {
        EXPECT_EQ(CallCount(Call::Launch), launches) << op.name << ": an empty grid launches nothing";
      }
    }
  }
}

TYPED_TEST(MatrixOperationsTest, VectorScalingsMatchEigenAndUndo) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  const H a = this->Random(33, 17);
  std::vector<T> rowValues(33), colValues(17);
  // Row factors 0.5 + i/8 run from 0.5 to 4.5. The column factors -2 + i/4 + 0.125 step by a
  // quarter from -1.875 and skip zero: column 7 gives -0.125 and column 8 gives 0.125.
  for (size_t i = 0; i < rowValues.size(); ++i) rowValues[i] = T(0.5) + T(i) / 8;
  for (size_t i = 0; i < colValues.size(); ++i) colValues[i] = T(-2) + T(i) / 4 + T(0.125);
  typename TestFixture::Reals rows(rowValues), cols(colValues);
  H byRows = a, byCols = a;
  for (Eigen::Index r = 0; r < a.rows(); ++r) byRows.row(r) *= rowValues[r];
  for (Eigen::Index c = 0; c < a.cols(); ++c) byCols.col(c) *= colValues[c];

  auto m = this->Make(a);
  m.MultiplyRowsByVector(rows.vector.GetData());
  // One multiplication is held to 4 ulps; the round trip back to a, with two roundings, to 8.
  EXPECT_TRUE(Close<T>(this->ReadAll(m), byRows, 4));
  m.DivideRowsByVector(rows.vector.GetData());
  EXPECT_TRUE(Close<T>(this->ReadAll(m), a, 8));
  m.MultiplyColumnsByVector(cols.vector.GetData());
  EXPECT_TRUE(Close<T>(this->ReadAll(m), byCols, 4));
  m.DivideColumnsByVector(cols.vector.GetData());
  EXPECT_TRUE(Close<T>(this->ReadAll(m), a, 8));

  // A zero entry gives infinities (or NaN for a zero element) in its line.
  typename TestFixture::Reals zeros(std::vector<T>(17, T(0)));
  m.DivideColumnsByVector(zeros.vector.GetData());
  const H divided = this->ReadAll(m);
  // Both parts of (0, 0) become infinite, which holds as long as neither random part is exactly
  // zero.
  EXPECT_TRUE(std::isinf(divided(0, 0).real()));
  EXPECT_TRUE(std::isinf(divided(0, 0).imag()));
}

TYPED_TEST(MatrixOperationsTest, ExactDivisionsConjugatesAndAdjoints) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  using E = typename CuComplexTraits<T>::complex_type;
  const H a = this->Random(33, 17);
  auto m = this->Make(a);
  // These results must be exact, because the tests below compare them with EXPECT_EQ: dividing x +
  // iy by i gives y - ix (1 + 2i gives 2 - i), and halving only changes the exponent.
  const H byI = this->ReadAll(m / E{T(0), T(1)});
  const H byTwo = this->ReadAll(m / E{T(2), T(0)});
  const H conj = this->ReadAll(m.Conjugate());
  const H adj = this->ReadAll(m.Adjoint());
  for (Eigen::Index c = 0; c < a.cols(); ++c) {
    for (Eigen::Index r = 0; r < a.rows(); ++r) {
      const std::complex<T> x = a(r, c);
      EXPECT_EQ(byI(r, c), std::complex<T>(x.imag(), -x.real()));
      EXPECT_EQ(byTwo(r, c), std::complex<T>(x.real() / 2, x.imag() / 2));
      EXPECT_EQ(conj(r, c), std::conj(x));
      EXPECT_EQ(adj(c, r), std::conj(x));
    }
  }
}

TYPED_TEST(MatrixOperationsTest, DivisionByZeroGivesInfinitiesAndNaNs) {
  using T = TypeParam;
  using E = typename CuComplexTraits<T>::complex_type;
  typename TestFixture::Host a(1, 3);
  a << std::complex<T>(1, -2), std::complex<T>(0, 0), std::complex<T>(0, 3);
  auto m = this->Make(a);
  // Division by a real zero divides each part on its own: 1/0 = inf and -2/0 = -inf for the first
  // element, 0/0 = NaN for both parts of the second, and NaN real with +inf imaginary for 3i.
  const auto real = this->ReadAll(m / T(0));
  EXPECT_EQ(real(0, 0).real(), std::numeric_limits<T>::infinity());
  EXPECT_EQ(real(0, 0).imag(), -std::numeric_limits<T>::infinity());
  EXPECT_TRUE(std::isnan(real(0, 1).real()) && std::isnan(real(0, 1).imag()));
  EXPECT_TRUE(std::isnan(real(0, 2).real()));
  EXPECT_EQ(real(0, 2).imag(), std::numeric_limits<T>::infinity());
  // Division by a complex zero gives NaN in both parts of every element, including 1 - 2i.
  m /= E{T(0), T(0)};
  const auto complex = this->ReadAll(m);
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(std::isnan(complex(0, c).real()) && std::isnan(complex(0, c).imag())) << c;
  }
}

TYPED_TEST(MatrixOperationsTest, SumAndTraceMatchTheReference) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  // Sizes 255, 256 and 257 straddle 256, 300000 is a long column, and 0 gives an empty 0 x 0
  // matrix.
  for (size_t n : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(257), size_t(300000)}) {
    const H a = this->Random(n, n == 0 ? 0 : 1);
    auto m = this->Make(a);
    const auto sum = m.Sum();
    std::complex<double> want = 0;
    double magnitude = 0;
    for (Eigen::Index i = 0; i < a.size(); ++i) {
      want += std::complex<double>(a(i));
      magnitude += std::abs(std::complex<double>(a(i)));
    }
    // The bound grows with log2(n + 2) and with the sum of moduli. For n = 0 it is exactly zero,
    // so the empty sum must be exactly zero; for n = 256 it is about 8 x 4 epsilon x magnitude.
    const double bound = 4 * std::numeric_limits<T>::epsilon() * std::log2(double(n) + 2) * magnitude;
    EXPECT_LE(std::abs(std::complex<double>(sum.x, sum.y) - want), bound) << n << " elements";
  }
  const H square = this->Random(33, 33);
  // The trace is compared exactly, so the device must add the diagonal in index order in T, as the
  // loop below does.
  const auto trace = this->Make(square).Trace();
  std::complex<T> want = 0;
  for (Eigen::Index i = 0; i < 33; ++i) want += square(i, i);  // index order, in T, as the host adds
  EXPECT_EQ(std::complex<T>(trace.x, trace.y), want);
  const H one = this->Random(1, 1);
  const auto single = this->Make(one).Trace();
  // The trace of a 1 x 1 matrix is its only element.
  EXPECT_EQ(std::complex<T>(single.x, single.y), one(0, 0));
}

TYPED_TEST(MatrixOperationsTest, ErrorsCarryTheirTextsAndChangeNothing) {
  using T = TypeParam;
  using M = CuComplexMatrix<T>;
  using H = HostMatrix<T>;
  auto* context = this->context_.get();
  const H a = this->Random(2, 3);
  const H b = this->Random(3, 2);
  M da = this->Make(a);
  M db = this->Make(b);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string text;
  };
  // da is 2 x 3, so row 2 and column 3 are one past the end; a 2 x 3 matrix and an empty matrix
  // both have no trace.
  const Case cases[] = {
      {"a + b", [&] { (void)(da + db); }, "Matrix dimensions mismatch."},
      {"a - b", [&] { (void)(da - db); }, "Matrix dimensions mismatch."},
      {"a += b", [&] { da += db; }, "Matrix dimensions mismatch."},
      {"a -= b", [&] { da -= db; }, "Matrix dimensions mismatch."},
      {"Trace 2 x 3", [&] { (void)da.Trace(); }, "Matrix trace failed due to incompatible parameters"},
      {"Trace 0 x 0", [&] { (void)M(context).Trace(); }, "Matrix trace failed due to incompatible parameters"},
      {"AssignScaledByElement row", [&] { db.AssignScaledByElement(da, da, 2, 0); }, "Matrix indices out of range"},
      {"AddScaledByElement col", [&] { db.AddScaledByElement(da, da, 0, 3); }, "Matrix indices out of range"},
      {"MultiplyByElement", [&] { da.MultiplyByElement(db, 3, 0); }, "Matrix indices out of range"},
      {"MultiplyRow", [&] { da.MultiplyRow(2, T(2)); }, "Matrix indices out of range"},
      {"DivideRow", [&] { da.DivideRow(2, T(2)); }, "Matrix indices out of range"},
      {"MultiplyColumn", [&] { da.MultiplyColumn(3, T(2)); }, "Matrix indices out of range"},
      {"DivideColumn", [&] { da.DivideColumn(3, T(2)); }, "Matrix indices out of range"},
  };
  for (const Case& c : cases) {
    // After each error both operands must read back unchanged.
    EXPECT_EQ(ThrownText(c.call), c.text) << c.name;
    EXPECT_EQ(da.GetRows(), 2u) << c.name;
    EXPECT_EQ(this->ReadAll(da), a) << c.name;
    EXPECT_EQ(this->ReadAll(db), b) << c.name;
  }
  // The out-of-range index error is a std::out_of_range in particular.
  EXPECT_THROW(da.MultiplyRow(2, T(2)), std::out_of_range);

  // Mismatched shapes in the element-wise product: a message, and r untouched.
  M r = this->Make(b);
  ::testing::internal::CaptureStderr();
  // A shape mismatch in the element-wise product prints a message instead of throwing and leaves r
  // untouched.
  da.ElementwiseMultiply(db, r);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Input Matries are not in the right dimensions.\n\n");
  EXPECT_EQ(this->ReadAll(r), b);
}

TYPED_TEST(MatrixOperationsTest, FailedAllocationsRaiseAndLeaveOperandsAlone) {
  using T = TypeParam;
  using M = CuComplexMatrix<T>;
  using E = typename CuComplexTraits<T>::complex_type;
  const auto a = this->Random(4, 4);
  M da = this->Make(a);
  M db = this->Make(a);
  M w = this->Make(this->Random(5, 2));
  // Every call here allocates a result or new storage. For the two ScaledByElement calls, w is 5 x
  // 2 against 4 x 4 sources, so it must be replaced.
  const std::function<void()> calls[] = {
      [&] { (void)(da * T(2)); },        [&] { (void)(da / E{T(1), T(1)}); },
      [&] { (void)(da + db); },          [&] { (void)da.Conjugate(); },
      [&] { (void)da.Adjoint(); },       [&] { da.AdjointInPlace(); },
      [&] { (void)da.Sum(); },           [&] { (void)da.Trace(); },
      [&] { w.AssignScaledByElement(da, db, 0, 0); },
      [&] { w.AddScaledByElement(da, db, 0, 0); },
  };
  for (const auto& call : calls) {
    host_leaf::FailCall(Call::Malloc, 1, host_leaf::kErrorMemoryAllocation);
    ::testing::internal::CaptureStderr();  // the allocating constructor also prints
    EXPECT_EQ(ThrownText(call), "Insufficient cuda memory.");
    ::testing::internal::GetCapturedStderr();
    // Clears the injection before the checks, so their reads cannot meet it.
    host_leaf::ClearInjections();
    // da must survive every failure, including AdjointInPlace, and w must keep its 5 rows.
    EXPECT_EQ(this->ReadAll(da), a);
    EXPECT_EQ(w.GetRows(), 5u);
  }
}

TYPED_TEST(MatrixOperationsTest, PoolOwnedTargetsRefuseNewStorage) {
  using T = TypeParam;
  // A pooled target may not take on new storage.
  auto* pooled = this->context_->GetReusableMatrix(0, 3, 3);
  auto source = this->Make(this->Random(2, 3));
  // The in-place adjoint is refused even for the square 3 x 3 matrix, since it would need new
  // storage.
  EXPECT_THROW(pooled->AdjointInPlace(), std::logic_error);
  EXPECT_THROW(pooled->AssignScaledByElement(source, source, 0, 0), std::logic_error);
  // The refused calls left the pooled matrix at 3 x 3.
  EXPECT_EQ(pooled->GetRows(), 3u);
  // Of the same shape it is reused.
  auto same = this->Make(this->Random(3, 3));
  pooled->AssignScaledByElement(same, same, 0, 0);
  // A source of the pooled matrix's own shape is written into its existing storage, scaled by the
  // source's (0, 0) element.
  EXPECT_TRUE(Close<T>(this->ReadAll(*pooled), this->ReadAll(same) * this->ReadAll(same)(0, 0), 4));
}

TYPED_TEST(MatrixOperationsTest, SignedCountingKernelsRefuseTwoToTheThirtyOneElements) {
  using T = TypeParam;
  using M = CuComplexMatrix<T>;
  // A view of 2^31 x 1 over one element of storage: nothing may be launched.
  M big(1, 1, this->context_.get());
  M factor(1, 1, this->context_.get());
  // The pool shape is widened first so ResizeWithinCapacity accepts 2^31 x 1 over storage for a
  // single element.
  big.SetPoolShape(size_t(1) << 31, 1);
  big.ResizeWithinCapacity(size_t(1) << 31, 1, false);
  const size_t launches = CallCount(Call::Launch);
  EXPECT_EQ(ThrownText([&] { big *= T(2); }), "Matrix too large for this operation.");
  EXPECT_EQ(ThrownText([&] { (void)(big * T(2)); }), "Matrix too large for this operation.");
  EXPECT_EQ(ThrownText([&] { big.MultiplyByElement(factor, 0, 0); }), "Matrix too large for this operation.");
  // Each operation refused 2^31 elements, one more than the largest signed 32-bit count, before
  // any launch.
  EXPECT_EQ(CallCount(Call::Launch), launches);
  // Resetting the pool shape makes the matrix own its storage again, so destruction frees that
  // element.
  big.SetPoolShape(0, 0);  // owning again, so its one element is freed
}

TYPED_TEST(MatrixOperationsTest, RefusedLaunchesRaise) {
  using T = TypeParam;
  using M = CuComplexMatrix<T>;
  // 2,097,121 rows need 65,536 blocks along y, one more than the device allows.
  M tall(2097121, 1, this->context_.get());
  // 2,097,121 is 65,535 x 32 + 1, so covering it 32 rows per block needs 65,536 blocks.
  EXPECT_EQ(ThrownText([&] { (void)tall.Conjugate(); }), "CUDA error: invalid configuration argument");
  EXPECT_EQ(ThrownText([&] { tall += tall; }), "CUDA error: invalid configuration argument");
  // A host address as a kernel argument is refused.
  M m = this->Make(this->Random(2, 2));
  const T host[2] = {T(1), T(2)};
  // The host array is passed where a device address is expected.
  EXPECT_EQ(ThrownText([&] { m.MultiplyRowsByVector(host); }), "CUDA error: invalid argument");
  // The refusal also recorded a fault, drained here so it cannot leak into later tests.
  EXPECT_FALSE(host_leaf::TakeFaults().empty());
}

TYPED_TEST(MatrixOperationsTest, StreamFormsRunOnAWorkerStream) {
  using T = TypeParam;
  using H = HostMatrix<T>;
  const H a = this->Random(40, 33);
  auto m = this->Make(a);
  DeviceStream stream = this->context_->GetStream(3);
  // Row 39 and column 32 are the last of the 40 x 33 matrix, row 0 and column 1 near the front.
  m.MultiplyRow(39, T(3), stream);
  m.DivideRow(0, T(4), stream);
  m.MultiplyColumn(32, T(-2), stream);
  m.DivideColumn(1, T(8), stream);
  H want = a;
  want.row(39) *= T(3);
  want.row(0) /= std::complex<T>(4);
  want.col(32) *= T(-2);
  want.col(1) /= std::complex<T>(8);
  EXPECT_TRUE(Close<T>(this->ReadAll(m), want, 4));
  // No work remains queued once the result has been read.
  EXPECT_EQ(host_leaf::LiveNow().queued_work, 0u);
}

}  // namespace
}  // namespace zentrix::cuda_test
