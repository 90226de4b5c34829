// The device complex matrix on whichever leaf the program links.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda_test_support.hpp"

namespace zentrix::cuda_test {
namespace {

// Adds nothing to DeviceTest. The tests use its context_ and its Upload, Read, Pattern, Make and
// Value helpers.
template <class T>
class CuComplexMatrixTest : public DeviceTest<T> {};
TYPED_TEST_SUITE(CuComplexMatrixTest, Precisions);

TYPED_TEST(CuComplexMatrixTest, ConstructorsKeepOrDropEmptyShapes) {
  using T = TypeParam;
  using M = CuComplexMatrix<T>;
  auto* context = this->context_.get();
  const std::complex<T> host[1] = {{1, 2}};
  // Case holds the matrix by value, so each constructor runs while the array is built.
  struct Case {
    const char* name;
    M matrix;
    size_t rows, cols;
  };
  // A constructor that allocates keeps a zero-sized shape as given, such as 0 x 5 or 3 x 0. The
  // host-data constructor with 0 rows gives 0 x 0, and one empty list gives 1 x 0. Every case has
  // null data, keeps the given context and is not pool-owned.
  Case cases[] = {
      {"allocating 0 x 5", M(0, 5, context), 0, 5},
      {"allocating 3 x 0", M(3, 0, context), 3, 0},
      {"host data 0 x 5", M(host, 0, 5, context), 0, 0},
      {"context only", M(context), 0, 0},
      {"no lists", M(typename M::HostRows{}, context), 0, 0},
      {"one empty list", M({{}}, context), 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.matrix.GetRows(), c.rows) << c.name;
    EXPECT_EQ(c.matrix.GetCols(), c.cols) << c.name;
    EXPECT_EQ(c.matrix.GetData(), nullptr) << c.name;
    EXPECT_EQ(c.matrix.GetContext(), context) << c.name;
    EXPECT_FALSE(c.matrix.IsPoolOwned()) << c.name;
  }
}

TYPED_TEST(CuComplexMatrixTest, NewStorageReadsZeroAndHostDataLandsColumnMajor) {
  using T = TypeParam;
  CuComplexMatrix<T> fresh(3, 4, this->context_.get());
  // New 3x4 storage is compared exactly with zeros, so allocation must clear it.
  EXPECT_EQ(this->Read(fresh), HostMatrix<T>::Zero(3, 4));

  const HostMatrix<T> host = this->Pattern(3, 2);
  EXPECT_EQ(this->Read(this->Upload(host)), host);

  // Each inner list is a row: two lists of three give a 2x3 matrix whose row 0 is (1+i, 2, 3).
  CuComplexMatrix<T> listed({{{1, 1}, {2, 0}, {3, 0}}, {{4, 0}, {5, -1}, {6, 0}}}, this->context_.get());
  HostMatrix<T> expected(2, 3);
  expected << std::complex<T>(1, 1), std::complex<T>(2, 0), std::complex<T>(3, 0), std::complex<T>(4, 0),
      std::complex<T>(5, -1), std::complex<T>(6, 0);
  EXPECT_EQ(this->Read(listed), expected);
}

TYPED_TEST(CuComplexMatrixTest, ResizeKeepsTheOverlappingTopLeftBlock) {
  using T = TypeParam;
  struct Case {
    size_t rows, cols, new_rows, new_cols;
  };
  // Cases grow both dimensions, shrink both, shrink rows while widening, and grow rows while
  // narrowing. For 3x2 to 2x4, the top-left 2x2 block is kept and the new columns 2 and 3 read
  // zero.
  for (const Case& c : {Case{2, 2, 3, 3}, Case{2, 2, 1, 1}, Case{3, 2, 2, 4}, Case{2, 3, 4, 1}}) {
    const HostMatrix<T> host = this->Pattern(c.rows, c.cols);
    auto matrix = this->Upload(host);
    matrix.Resize(c.new_rows, c.new_cols);
    HostMatrix<T> expected = HostMatrix<T>::Zero(c.new_rows, c.new_cols);
    const auto keptRows = std::min(c.rows, c.new_rows), keptCols = std::min(c.cols, c.new_cols);
    expected.topLeftCorner(keptRows, keptCols) = host.topLeftCorner(keptRows, keptCols);
    EXPECT_EQ(this->Read(matrix), expected) << c.rows << "x" << c.cols << " to " << c.new_rows << "x" << c.new_cols;
  }

  // Resizing to the same 2x3 shape keeps the same storage pointer and contents.
  auto same = this->Upload(this->Pattern(2, 3));
  const auto* storage = same.GetData();
  same.Resize(2, 3);
  EXPECT_EQ(same.GetData(), storage);
  EXPECT_EQ(this->Read(same), this->Pattern(2, 3));

  // A matrix with no storage gets zeroed storage of the new shape.
  CuComplexMatrix<T> empty(this->context_.get());
  empty.Resize(2, 2);
  EXPECT_EQ(this->Read(empty), HostMatrix<T>::Zero(2, 2));
}

TYPED_TEST(CuComplexMatrixTest, ReallocateAndSetIdentity) {
  using T = TypeParam;
  auto matrix = this->Upload(this->Pattern(2, 2));
  // With the last argument false and the same shape, the contents survive; with true they are
  // zeroed, including after a change of shape.
  matrix.Reallocate(2, 2, false);
  EXPECT_EQ(this->Read(matrix), this->Pattern(2, 2));
  matrix.Reallocate(2, 2, true);
  EXPECT_EQ(this->Read(matrix), HostMatrix<T>::Zero(2, 2));
  matrix.Reallocate(3, 1, true);
  EXPECT_EQ(this->Read(matrix), HostMatrix<T>::Zero(3, 1));

  CuComplexMatrix<T> wide(2, 5, this->context_.get());
  // SetIdentity(3) reshapes the 2x5 matrix to 3x3, and SetZero keeps that 3x3 shape.
  wide.SetIdentity(3);
  EXPECT_EQ(this->Read(wide), HostMatrix<T>::Identity(3, 3));
  wide.SetZero();
  EXPECT_EQ(this->Read(wide), HostMatrix<T>::Zero(3, 3));
}

TYPED_TEST(CuComplexMatrixTest, PoolOwnedMatrixResizesWithinItsCapacity) {
  using T = TypeParam;
  auto* pooled = this->context_->GetReusableMatrix(0, 4, 4);
  const auto* storage = pooled->GetData();
  pooled->SetElement(0, 0, this->Make(7, 0));
  // 2x8 has the same 16 elements as 4x4, so the storage pointer stays and, with false, element
  // (0,0) keeps 7. GetPoolRows still reports 4.
  pooled->ResizeWithinCapacity(2, 8, false);
  EXPECT_EQ(pooled->GetData(), storage);
  EXPECT_EQ(this->Value(pooled->GetElement(0, 0)), std::complex<T>(7, 0));
  EXPECT_EQ(pooled->GetPoolRows(), 4u);
  pooled->ResizeWithinCapacity(2, 8, true);
  EXPECT_EQ(this->Read(*pooled), HostMatrix<T>::Zero(2, 8));

  // 5x4 needs 20 elements, more than 16, and the pool shape then records 5x4. Shrinking to 4x4
  // afterwards keeps both the storage pointer and the 5-row pool shape.
  pooled->ResizeWithinCapacity(5, 4, false);
  EXPECT_EQ(pooled->GetPoolRows(), 5u);
  EXPECT_EQ(pooled->GetPoolCols(), 4u);
  const auto* grown = pooled->GetData();
  pooled->ResizeWithinCapacity(4, 4, true);
  EXPECT_EQ(pooled->GetData(), grown);
  EXPECT_EQ(pooled->GetPoolRows(), 5u);
  EXPECT_EQ(this->Read(*pooled), HostMatrix<T>::Zero(4, 4));
}

TYPED_TEST(CuComplexMatrixTest, IndexErrorsNameWhichSide) {
  auto matrix = this->Upload(this->Pattern(3, 2));
  auto other = this->Upload(this->Pattern(2, 2));
  // (2,1) is the last valid index of a 3x2 matrix; each failing case below goes one past it on a
  // single axis.
  EXPECT_EQ(this->Value(matrix.GetElement(2, 1)), this->Pattern(3, 2)(2, 1));
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* text;
  };
  const auto value = this->Make(1, 1);
  // In "copy target" both sides are out of range, (3,0) in matrix and (5,5) in other, yet the
  // target message is reported, so the target indices are checked first.
  const Case cases[] = {
      {"get row", [&] { matrix.GetElement(3, 0); }, "Matrix indices out of range"},
      {"get col", [&] { matrix.GetElement(0, 2); }, "Matrix indices out of range"},
      {"set row", [&] { matrix.SetElement(3, 0, value); }, "Matrix indices out of range"},
      {"set col", [&] { matrix.SetElement(0, 2, value); }, "Matrix indices out of range"},
      {"copy target", [&] { matrix.CopyElement(3, 0, other, 5, 5); }, "Target matrix indices out of range"},
      {"copy source", [&] { matrix.CopyElement(0, 0, other, 0, 2); }, "Source matrix indices out of range"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), c.text) << c.name;
    }
  }
  // None of the failed calls changed the matrix.
  EXPECT_EQ(this->Read(matrix), this->Pattern(3, 2));
  matrix.CopyElement(0, 1, other, 1, 1);
  EXPECT_EQ(this->Value(matrix.GetElement(0, 1)), this->Pattern(2, 2)(1, 1));
}

TYPED_TEST(CuComplexMatrixTest, CopyBlockCopiesOnlyBlocksThatFit) {
  using T = TypeParam;
  const HostMatrix<T> source = this->Pattern(3, 3);
  struct Case {
    size_t row, col, src_row, src_col, n_rows, n_cols;
    bool copies;
  };
  // The target is 4x5 and the source 3x3. Case 1 ends exactly at target row 3, column 4, and
  // source row 1, column 1. Case 2 would need target row 4. A block that does not fit, or has no
  // columns, leaves the zeroed target untouched.
  const Case cases[] = {
      {2, 3, 0, 0, 2, 2, true},   // ends exactly at the last row and column
      {3, 3, 1, 1, 2, 2, false},  // one row past the end
      {2, 3, 2, 0, 2, 2, false},  // source block past its last row
      {0, 0, 0, 0, 2, 0, false},  // no columns
      {1, 0, 1, 2, 3, 1, false},  // one row past on both sides
  };
  auto from = this->Upload(source);
  for (const Case& c : cases) {
    CuComplexMatrix<T> target(4, 5, this->context_.get());
    target.CopyBlock(c.row, c.col, from, c.src_row, c.src_col, c.n_rows, c.n_cols);
    HostMatrix<T> expected = HostMatrix<T>::Zero(4, 5);
    if (c.copies) {
      expected.block(c.row, c.col, c.n_rows, c.n_cols) = source.block(c.src_row, c.src_col, c.n_rows, c.n_cols);
    }
    EXPECT_EQ(this->Read(target), expected) << c.row << "," << c.col;
  }

  CuComplexMatrix<T> target(4, 5, this->context_.get());
  for (size_t q = 0; q < 4; ++q) {
    // For q = 0..3, the target corners are (0,0), (2,0), (0,2) and (2,2), and the source corners
    // are (q%2, q/2). The source blocks overlap, but the targets tile rows 0-3 and columns 0-3,
    // leaving column 4 zero.
    target.CopyBlockAsync(q % 2 * 2, q / 2 * 2, from, q % 2, q / 2, 2, 2, this->context_->GetStream(q));
  }
  // Waits on the four streams used above before the result is read.
  this->context_->SynchronizeStreams(4);
  HostMatrix<T> expected = HostMatrix<T>::Zero(4, 5);
  for (size_t q = 0; q < 4; ++q) expected.block(q % 2 * 2, q / 2 * 2, 2, 2) = source.block(q % 2, q / 2, 2, 2);
  EXPECT_EQ(this->Read(target), expected);
}

TYPED_TEST(CuComplexMatrixTest, CopiesAreDeepAndSelfAssignmentChangesNothing) {
  using T = TypeParam;
  auto source = this->Upload(this->Pattern(2, 3));
  CuComplexMatrix<T> copy(source);
  EXPECT_NE(copy.GetData(), source.GetData());
  EXPECT_EQ(this->Read(copy), this->Pattern(2, 3));

  CuContext<T> other;
  CuComplexMatrix<T> assigned(5, 5, &other);
  // Assignment takes over the source's context as well as its shape and data. Zeroing the source
  // afterwards leaves assigned unchanged, so the copy is deep.
  assigned = source;
  EXPECT_EQ(assigned.GetContext(), this->context_.get());
  EXPECT_EQ(this->Read(assigned), this->Pattern(2, 3));
  source.SetZero();
  EXPECT_EQ(this->Read(assigned), this->Pattern(2, 3));

  const auto* storage = assigned.GetData();
  // Self-assignment and CopyFrom with itself must keep the storage pointer and the contents.
  assigned = assigned;
  assigned.CopyFrom(assigned);
  EXPECT_EQ(assigned.GetData(), storage);
  EXPECT_EQ(this->Read(assigned), this->Pattern(2, 3));

  CuComplexMatrix<T> queued(this->context_.get());
  queued.CopyFromAsync(assigned, this->context_->GetStream(0));
  this->context_->SynchronizeStreams(1);
  EXPECT_EQ(this->Read(queued), this->Pattern(2, 3));

  CuComplexMatrix<T> moved(std::move(queued));
  // The moved-from matrix is left with null data and 0 rows.
  EXPECT_EQ(queued.GetData(), nullptr);
  EXPECT_EQ(queued.GetRows(), 0u);
  EXPECT_EQ(this->Read(moved), this->Pattern(2, 3));

  auto left = this->Upload(this->Pattern(1, 2));
  // Swap exchanges both storage and shape in both directions.
  left.Swap(moved);
  EXPECT_EQ(this->Read(left), this->Pattern(2, 3));
  EXPECT_EQ(this->Read(moved), this->Pattern(1, 2));
}

TYPED_TEST(CuComplexMatrixTest, DescriptorCopiesShareTheContextsStorage) {
  using T = TypeParam;
  auto* pooled = this->context_->GetReusableMatrix(1, 2, 2);
  pooled->SetElement(1, 1, this->Make(3, 4));
  {
    CuComplexMatrix<T> view(this->context_.get());
    // view now points at the pooled storage and is marked pool-owned. So when view and its moved
    // copy go out of scope, the pooled element read after the block is still intact.
    view.CopyDescriptor(*pooled);
    EXPECT_EQ(view.GetData(), pooled->GetData());
    EXPECT_TRUE(view.IsPoolOwned());
    EXPECT_EQ(this->Value(view.GetElement(1, 1)), std::complex<T>(3, 4));
    CuComplexMatrix<T> moved(std::move(view));  // stays pool-owned: it must not free the context's storage
    EXPECT_TRUE(moved.IsPoolOwned());
  }
  EXPECT_EQ(this->Value(pooled->GetElement(1, 1)), std::complex<T>(3, 4));
  {
    // A matrix that owned storage before it became a view frees that storage first.
    CuComplexMatrix<T> owner(3, 3, this->context_.get());
    owner.CopyDescriptor(*pooled);
    EXPECT_EQ(owner.GetData(), pooled->GetData());
    // The descriptor's 2x2 shape replaces the matrix's own 3x3 shape.
    EXPECT_EQ(owner.GetRows(), 2u);
  }

  auto owning = this->Upload(this->Pattern(2, 2));
  CuComplexMatrix<T> target(1, 1, this->context_.get());
  const auto* kept = target.GetData();
  try {
    // Only a pool-owned descriptor is accepted; an owning source throws before target changes, so
    // its storage pointer and 1-row shape stay.
    target.CopyDescriptor(owning);
    ADD_FAILURE() << "an owning source was accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Operation not allowed on an owning matrix.");
  }
  EXPECT_EQ(target.GetData(), kept);
  EXPECT_EQ(target.GetRows(), 1u);
}

TYPED_TEST(CuComplexMatrixTest, TakenStorageBringsItsOwnership) {
  using T = TypeParam;
  auto* pooled = this->context_->GetReusableMatrix(2, 2, 2);
  {
    // A view of a reusable matrix that takes owned storage owns it from then on.
    CuComplexMatrix<T> view(this->context_.get());
    view.CopyDescriptor(*pooled);
    auto owned = this->Upload(this->Pattern(3, 1));
    // The storage and its ownership move together: view stops being pool-owned and owned is left
    // with null data.
    view.TakeStorage(owned);
    EXPECT_FALSE(view.IsPoolOwned());
    EXPECT_EQ(owned.GetData(), nullptr);
    EXPECT_EQ(this->Read(view), this->Pattern(3, 1));
  }
  {
    // Storage taken from a view stays the context's.
    CuComplexMatrix<T> view(this->context_.get());
    view.CopyDescriptor(*pooled);
    CuComplexMatrix<T> taker(this->context_.get());
    // taker takes view's storage and its pool ownership. After both go out of scope, the pooled
    // matrix still reads as zeros, so neither of them freed its storage.
    taker.TakeStorage(view);
    EXPECT_TRUE(taker.IsPoolOwned());
    EXPECT_EQ(taker.GetData(), pooled->GetData());
  }
  EXPECT_EQ(this->Read(*pooled), HostMatrix<T>::Zero(2, 2));
}

TYPED_TEST(CuComplexMatrixTest, PoolOwnedMatricesRefuseStorageReplacement) {
  using T = TypeParam;
  auto* pooled = this->context_->GetReusableMatrix(3, 2, 2);
  pooled->SetElement(0, 1, this->Make(5, 0));
  auto other = this->Upload(this->Pattern(2, 2));
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  // Every call that would replace or reshape storage throws the same logic_error, including Swap
  // from either side. After each case, the pooled shape and element (0,1) are checked, and other
  // is checked at the end.
  const Case cases[] = {
      {"Resize", [&] { pooled->Resize(3, 3); }},
      {"Reallocate", [&] { pooled->Reallocate(3, 3, true); }},
      {"operator=", [&] { *pooled = other; }},
      {"CopyFrom", [&] { pooled->CopyFrom(other); }},
      {"CopyFromAsync", [&] { pooled->CopyFromAsync(other, this->context_->GetStream(0)); }},
      {"Swap", [&] { pooled->Swap(other); }},
      {"Swap from the other side", [&] { other.Swap(*pooled); }},
      {"SetIdentity", [&] { pooled->SetIdentity(2); }},
      {"AssignFromHostRows", [&] { pooled->AssignFromHostRows({{1.0}}); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Operation not allowed on a pool-owned matrix.") << c.name;
    }
    EXPECT_EQ(pooled->GetRows(), 2u) << c.name;
    EXPECT_EQ(this->Value(pooled->GetElement(0, 1)), std::complex<T>(5, 0)) << c.name;
  }
  EXPECT_EQ(this->Read(other), this->Pattern(2, 2));
}

TYPED_TEST(CuComplexMatrixTest, AssignFromHostRowsAndUnevenRows) {
  using T = TypeParam;
  CuComplexMatrix<T> matrix(1, 1, this->context_.get());
  // The rows are complex<double>, and each element is converted to T.
  const std::vector<std::vector<std::complex<double>>> rows = {{{1, 2}, {3, 4}, {5, 6}}, {{7, 8}, {9, 10}, {11, 12}}};
  matrix.AssignFromHostRows(rows);
  HostMatrix<T> expected(2, 3);
  for (size_t r = 0; r < 2; ++r) {
    for (size_t c = 0; c < 3; ++c) expected(r, c) = std::complex<T>(rows[r][c]);
  }
  EXPECT_EQ(this->Read(matrix), expected);
  const auto* storage = matrix.GetData();
  // Assigning the same 2x3 shape again reuses the storage pointer.
  matrix.AssignFromHostRows({{{0, 1}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {2, 0}}});
  EXPECT_EQ(matrix.GetData(), storage);
  EXPECT_EQ(this->Value(matrix.GetElement(1, 2)), std::complex<T>(2, 0));

  // Uneven rows throw and leave the previous shape and contents; the list constructor throws the
  // same message.
  EXPECT_EQ(ThrownText([&] { matrix.AssignFromHostRows({{1.0, 2.0}, {3.0}}); }), "Matrix rows differ in length.");
  EXPECT_EQ(matrix.GetRows(), 2u);
  EXPECT_EQ(this->Value(matrix.GetElement(0, 0)), std::complex<T>(0, 1));
  EXPECT_EQ(ThrownText([&] { CuComplexMatrix<T>({{1, 2}, {3}}, this->context_.get()); }),
            "Matrix rows differ in length.");

  // An empty row list leaves 0 rows and null data.
  matrix.AssignFromHostRows({});
  EXPECT_EQ(matrix.GetRows(), 0u);
  EXPECT_EQ(matrix.GetData(), nullptr);
}

TYPED_TEST(CuComplexMatrixTest, ReleaseAndDetach) {
  using T = TypeParam;
  auto matrix = this->Upload(this->Pattern(2, 2));
  matrix.Release();
  EXPECT_EQ(matrix.GetData(), nullptr);
  EXPECT_EQ(matrix.GetRows(), 0u);
  auto* pooled = this->context_->GetScratchMatrix(2, 2);
  CuComplexMatrix<T> view(this->context_.get());
  view.CopyDescriptor(*pooled);
  // Detach drops only the view's data pointer and keeps its pool shape, while the scratch matrix
  // keeps its storage.
  view.Detach();
  EXPECT_EQ(view.GetData(), nullptr);
  EXPECT_EQ(view.GetPoolRows(), 2u);
  EXPECT_NE(pooled->GetData(), nullptr);
  // A 2x2 scratch matrix reports 4 elements' worth of bytes, for example 4 x 16 = 64 when each
  // complex element is two doubles.
  EXPECT_EQ(pooled->GetPoolBytes(), 4 * sizeof(typename CuComplexTraits<T>::complex_type));
}

}  // namespace
}  // namespace zentrix::cuda_test
