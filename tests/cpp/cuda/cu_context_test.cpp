// The per-engine context on whichever leaf the program links.
#include <stdexcept>
#include <vector>

#include "cuda/cu_context.hpp"
#include "cuda_test_support.hpp"

namespace zentrix::cuda_test {
namespace {

// Typed fixture: each test gets its own context through this->context_, and reads device values
// with the helpers the tests call on this (Value, Read, Make).
template <class T>
class CuContextTest : public DeviceTest<T> {};
// Each test below runs once for every type listed in Precisions.
TYPED_TEST_SUITE(CuContextTest, Precisions);

TYPED_TEST(CuContextTest, StreamsAndSlotsHaveTheirBounds) {
  auto& context = *this->context_;
  // The count is eight, so 0 through 7 are the valid indices; 7 is the last stream and must differ
  // from stream 0.
  EXPECT_EQ(context.GetStreamCount(), 8u);
  EXPECT_NE(context.GetStream(7), nullptr);
  EXPECT_NE(context.GetStream(0), context.GetStream(7));
  // SynchronizeStreams takes a count, not an index, so 8 (every stream) is accepted while 9 throws
  // below; GetStream(8) is one past the last index.
  context.SynchronizeStreams(8);
  // The unary plus turns each captureless lambda into a plain function pointer, so both entries
  // have one type and the braced list can be iterated.
  for (auto call : {+[](CuContext<TypeParam>& c) { c.GetStream(8); },
                    +[](CuContext<TypeParam>& c) { c.SynchronizeStreams(9); }}) {
    try {
      call(context);
      // ADD_FAILURE records the failure but lets the loop go on, so the second call is still
      // checked.
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "Stream index out of range");
    }
  }
  // Slot 3 is accepted and slot 4 is not, and the bad slot throws std::runtime_error rather than
  // std::out_of_range as the stream index does.
  EXPECT_NE(context.GetReusableMatrix(3, 1, 1), nullptr);
  try {
    context.GetReusableMatrix(4, 1, 1);
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid index to reusable matrix");
  }
  EXPECT_NE(context.GetSolverHandle(), nullptr);
  EXPECT_NE(context.GetBlasHandle(), nullptr);
  EXPECT_NE(context.GetDevInfo(), nullptr);
  EXPECT_EQ(this->Value(context.one), std::complex<TypeParam>(1, 0));
  EXPECT_EQ(this->Value(context.zero), std::complex<TypeParam>(0, 0));
}

TYPED_TEST(CuContextTest, ReservedBytesCountScratchAndPools) {
  using Element = typename CuComplexTraits<TypeParam>::complex_type;
  auto& context = *this->context_;
  // Before any scratch or pooled request the context already counts 4 bytes, so every expectation
  // below adds to that base.
  EXPECT_EQ(context.GetReservedBytes(), 4u);
  ASSERT_NE(context.GetScratchBuffer(10), nullptr);
  // The count grows by the element count times the element size: 10 elements of 8 bytes each for
  // float.
  EXPECT_EQ(context.GetReservedBytes(), 4u + 10 * sizeof(Element));  // 84 for float
  context.GetReusableMatrix(0, 2, 3);
  // A 2 x 3 reusable matrix adds 6 elements to the 10 of the scratch buffer, giving 16.
  EXPECT_EQ(context.GetReservedBytes(), 4u + 16 * sizeof(Element));  // 48 more for float
  context.GetMatrix4x4();
  // The 4 x 4 matrix adds nothing to the reserved count.
  EXPECT_EQ(context.GetReservedBytes(), 4u + 16 * sizeof(Element));
  context.GetScratchMatrix(1, 2);
  // A 1 x 2 scratch matrix adds 2 elements, so the total reaches 18.
  EXPECT_EQ(context.GetReservedBytes(), 4u + 18 * sizeof(Element));
}

TYPED_TEST(CuContextTest, ScratchBufferIsClearedOnlyWhenReused) {
  using Element = typename CuComplexTraits<TypeParam>::complex_type;
  auto& context = *this->context_;
  Element* buffer = context.GetScratchBuffer(100);
  ASSERT_NE(buffer, nullptr);
  const std::vector<Element> ones(100, Element{1, 1});
  ASSERT_TRUE(leaf::Memcpy(buffer, ones.data(), 100 * sizeof(Element), CopyKind::HostToDevice).Ok());
  // A smaller request reuses the same 100-element buffer instead of allocating.
  EXPECT_EQ(context.GetScratchBuffer(50), buffer);
  std::vector<Element> read(100);
  ASSERT_TRUE(leaf::Memcpy(read.data(), buffer, 100 * sizeof(Element), CopyKind::DeviceToHost).Ok());
  // On that reuse only the requested 50 elements are zeroed; elements 50 to 99 keep the ones
  // written above.
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(this->Value(read[i]), std::complex<TypeParam>(i < 50 ? 0 : 1, i < 50 ? 0 : 1)) << i;
  // The full capacity is reused too: no new allocation for a workspace of the same size.
  EXPECT_EQ(context.GetScratchBuffer(100), buffer);
  EXPECT_EQ(context.GetReservedBytes(), 4u + 100 * sizeof(Element));
  // 150 exceeds the capacity, so a new buffer is made; the count then holds 150 elements, not 100
  // plus 150.
  EXPECT_NE(context.GetScratchBuffer(150), nullptr);
  EXPECT_EQ(context.GetReservedBytes(), 4u + 150 * sizeof(Element));
}

TYPED_TEST(CuContextTest, PooledMatricesAreMadeOnceAndGrowOnDemand) {
  using T = TypeParam;
  auto& context = *this->context_;
  auto* scratch = context.GetScratchMatrix(4, 4);
  // A fresh scratch matrix reads as all zeros.
  EXPECT_EQ(this->Read(*scratch), HostMatrix<T>::Zero(4, 4));
  scratch->SetElement(1, 0, this->Make(2, 0));
  const auto* storage = scratch->GetData();
  // A smaller request returns the same object over the same storage, and unlike the reusable
  // matrices it does not clear it.
  EXPECT_EQ(context.GetScratchMatrix(2, 2), scratch);
  EXPECT_EQ(scratch->GetData(), storage);
  EXPECT_EQ(this->Value(scratch->GetElement(1, 0)), std::complex<T>(2, 0));  // not cleared
  // A larger request grows that same object; its pool shape becomes 8 x 8.
  context.GetScratchMatrix(8, 8);
  EXPECT_EQ(scratch->GetPoolRows(), 8u);
  EXPECT_EQ(scratch->GetPoolCols(), 8u);

  auto* reusable = context.GetReusableMatrix(1, 2, 2);
  reusable->SetElement(0, 0, this->Make(1, 0));
  EXPECT_EQ(context.GetReusableMatrix(1, 2, 2), reusable);
  // The element set to 1 above is zero again, because every request for a reusable slot clears it.
  EXPECT_EQ(this->Read(*reusable), HostMatrix<T>::Zero(2, 2));  // cleared on every request

  auto* small = context.GetMatrix4x4();
  EXPECT_EQ(this->Read(*small), HostMatrix<T>::Zero(4, 4));
  small->SetElement(3, 3, this->Make(1, 0));
  // The second request returns the same 4 x 4 matrix without clearing it, so (3, 3) still holds 1.
  EXPECT_EQ(context.GetMatrix4x4(), small);
  EXPECT_EQ(this->Value(small->GetElement(3, 3)), std::complex<T>(1, 0));
  EXPECT_EQ(small->GetPoolRows(), 4u);
  EXPECT_EQ(small->GetPoolCols(), 4u);
}

}  // namespace
}  // namespace zentrix::cuda_test
