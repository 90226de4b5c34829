// Device failures injected through the host stand-in: every allocating
// operation, every construction step of the context, failed copies and waits.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "cuda/cu_context.hpp"
#include "cuda/cu_device_vector.hpp"
#include "cuda_test_support.hpp"
#include "host_leaf.hpp"

namespace zentrix::cuda_test {
namespace {

using host_leaf::Call;
using host_leaf::FailCall;
using host_leaf::LiveNow;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Makes the next Malloc call fail with the allocation error code; FailCall takes the call kind,
// which occurrence of it fails, and the error code.
void FailNextAllocation() { FailCall(Call::Malloc, 1, host_leaf::kErrorMemoryAllocation); }

template <class T>
class CuFailureTest : public DeviceTest<T> {};
TYPED_TEST_SUITE(CuFailureTest, Precisions);

TYPED_TEST(CuFailureTest, FailedAllocationsThrowAndLeaveTheSpecifiedState) {
  using T = TypeParam;
  using M = CuComplexMatrix<T>;
  auto* context = this->context_.get();
  const HostMatrix<T> host = this->Pattern(2, 2);
  auto source = this->Upload(this->Pattern(3, 1));
  // Unchanged means the matrix keeps its contents; Empty means it is left with null data and a 0 x
  // 0 shape.
  enum class After { Unchanged, Empty };
  struct Case {
    const char* name;
    std::function<void(M&)> call;
    After after;
  };
  const Case cases[] = {
      {"Resize", [](M& m) { m.Resize(3, 3); }, After::Unchanged},
      {"operator=", [&](M& m) { m = source; }, After::Empty},
      {"CopyFrom", [&](M& m) { m.CopyFrom(source); }, After::Empty},
      {"CopyFromAsync", [&](M& m) { m.CopyFromAsync(source, context->GetStream(0)); }, After::Empty},
      {"Reallocate", [](M& m) { m.Reallocate(1, 3, true); }, After::Empty},
      {"SetIdentity", [](M& m) { m.SetIdentity(3); }, After::Empty},
      {"AssignFromHostRows", [](M& m) { m.AssignFromHostRows({{1.0, 2.0, 3.0}}); }, After::Empty},
  };
  for (const Case& c : cases) {
    // A fresh upload for each case, because the Empty cases wipe the matrix.
    auto matrix = this->Upload(host);
    FailNextAllocation();
    // Every operation reports a failed allocation with the same text.
    EXPECT_EQ(ThrownText([&] { c.call(matrix); }), "Insufficient cuda memory.") << c.name;
    if (c.after == After::Unchanged) {
      // Resize keeps the old storage and contents when the new storage cannot be had.
      EXPECT_EQ(this->Read(matrix), host) << c.name;
    } else {
      EXPECT_EQ(matrix.GetData(), nullptr) << c.name;
      EXPECT_EQ(matrix.GetRows(), 0u) << c.name;
      EXPECT_EQ(matrix.GetCols(), 0u) << c.name;
    }
  }

  const std::complex<T> one[1] = {{1, 0}};
  struct Made {
    const char* name;
    std::function<void()> make;
    const char* printed;
  };
  // Only the allocating constructor also prints the message to stderr; the other constructors
  // throw without printing.
  const Made constructors[] = {
      {"allocating", [&] { M(2, 2, context); }, "Insufficient cuda memory.\n"},
      {"host data", [&] { M(one, 1, 1, context); }, ""},
      {"nested lists", [&] { M({{std::complex<T>(1, 0)}}, context); }, ""},
      {"copy", [&] { M copy(source); }, ""},
  };
  for (const Made& c : constructors) {
    FailNextAllocation();
    // Stderr is captured per constructor so each one's output is compared on its own.
    CaptureStderr();
    EXPECT_EQ(ThrownText(c.make), "Insufficient cuda memory.") << c.name;
    EXPECT_EQ(GetCapturedStderr(), c.printed) << c.name;
  }
  // A byte count that overflows fails as an allocation does, without asking the device.
  const size_t allocations = host_leaf::CallCount(Call::Malloc);
  // As rows times cols, max/4 times 3 still fits in size_t (three quarters of the maximum), but
  // multiplying by the element size of at least 8 bytes overflows.
  const size_t huge = std::numeric_limits<size_t>::max() / 4;
  CaptureStderr();
  EXPECT_EQ(ThrownText([&] { M(huge, 3, context); }), "Insufficient cuda memory.");
  GetCapturedStderr();
  M small(1, 1, context);
  // 2 times max/4 is half the maximum, and the element size again overflows it; the failed Resize
  // keeps the 1 x 1 shape.
  EXPECT_EQ(ThrownText([&] { small.Resize(huge, 2); }), "Insufficient cuda memory.");
  EXPECT_EQ(small.GetRows(), 1u);
  // Only the 1 x 1 matrix reached Malloc; neither oversized request did.
  EXPECT_EQ(host_leaf::CallCount(Call::Malloc), allocations + 1);
}

TYPED_TEST(CuFailureTest, PooledMatricesStayEmptyOrShrinkToNothingOnFailure) {
  using T = TypeParam;
  auto& context = *this->context_;
  FailNextAllocation();
  CaptureStderr();
  // A failure during a pooled request leaves its slot empty rather than half made.
  EXPECT_EQ(ThrownText([&] { context.GetReusableMatrix(0, 2, 2); }), "Insufficient cuda memory.");
  FailNextAllocation();
  EXPECT_EQ(ThrownText([&] { context.GetScratchMatrix(2, 2); }), "Insufficient cuda memory.");
  FailNextAllocation();
  EXPECT_EQ(ThrownText([&] { context.GetMatrix4x4(); }), "Insufficient cuda memory.");
  // Each of the three failed pooled requests prints the message once.
  EXPECT_EQ(GetCapturedStderr(), "Insufficient cuda memory.\nInsufficient cuda memory.\nInsufficient cuda memory.\n");
  // After the failures nothing beyond the 4-byte base is counted.
  EXPECT_EQ(context.GetReservedBytes(), 4u);

  // The slots stayed empty: the next request makes the matrix.
  auto* reusable = context.GetReusableMatrix(0, 2, 2);
  // The slot left empty is filled by the next request, cleared to zeros.
  EXPECT_EQ(this->Read(*reusable), HostMatrix<T>::Zero(2, 2));
  EXPECT_NE(context.GetMatrix4x4()->GetData(), nullptr);

  // A growth that cannot allocate leaves no storage and no capacity.
  FailNextAllocation();
  // Growing the 2 x 2 slot to 3 x 3 drops the old storage before allocating, so a failed
  // allocation leaves no data, no rows and no pool capacity.
  EXPECT_EQ(ThrownText([&] { context.GetReusableMatrix(0, 3, 3); }), "Insufficient cuda memory.");
  EXPECT_EQ(reusable->GetData(), nullptr);
  EXPECT_EQ(reusable->GetRows(), 0u);
  EXPECT_EQ(reusable->GetPoolRows(), 0u);
  // The lost 2 x 2 storage is no longer counted.
  EXPECT_EQ(context.GetReservedBytes(), 4u);
  // The next request for the same slot succeeds and reads zeros.
  EXPECT_EQ(this->Read(*context.GetReusableMatrix(0, 3, 3)), HostMatrix<T>::Zero(3, 3));

  // When freeing the 3 x 3 storage fails, the request throws the free error before the shape
  // changes, so the matrix stays at 3 rows.
  FailCall(Call::Free, 1, host_leaf::kErrorInvalidValue);
  EXPECT_EQ(ThrownText([&] { context.GetReusableMatrix(0, 4, 4); }), "Unable to free cuda memory.");
  EXPECT_EQ(reusable->GetRows(), 3u);
}

// Unlike the matrices, a failed scratch request returns null without printing or throwing.
TYPED_TEST(CuFailureTest, ScratchBufferFailureReturnsNullSilently) {
  using Element = typename CuComplexTraits<TypeParam>::complex_type;
  auto& context = *this->context_;
  ASSERT_NE(context.GetScratchBuffer(10), nullptr);
  FailNextAllocation();
  CaptureStderr();
  EXPECT_EQ(context.GetScratchBuffer(20), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "");
  // The old 10-element buffer is gone from the count, so only the base remains.
  EXPECT_EQ(context.GetReservedBytes(), 4u);
  EXPECT_NE(context.GetScratchBuffer(20), nullptr);
  // A retry allocates and counts the full 20 elements.
  EXPECT_EQ(context.GetReservedBytes(), 4u + 20 * sizeof(Element));
}

// Each case names the runtime call that fails first inside its operation; the injected failure
// carries code 999 and a text that the thrown message appends to "CUDA error: ".
TYPED_TEST(CuFailureTest, FailedCopiesAndWaitsThrowTheRuntimeText) {
  using T = TypeParam;
  auto matrix = this->Upload(this->Pattern(2, 2));
  auto other = this->Upload(this->Pattern(2, 2));
  struct Case {
    const char* name;
    Call kind;
    std::function<void()> call;
  };
  const std::complex<T> one[1] = {{1, 0}};
  // The allocating constructor fails at its Memset (the zeroing of new storage), while the
  // host-data constructor and Resize fail at a device-wide synchronize.
  const Case cases[] = {
      {"GetElement", Call::Memcpy, [&] { matrix.GetElement(0, 0); }},
      {"SetElement", Call::Memcpy, [&] { matrix.SetElement(0, 0, this->Make(1, 0)); }},
      {"CopyElement", Call::Memcpy, [&] { matrix.CopyElement(0, 0, other, 1, 1); }},
      {"CopyBlock", Call::Memcpy, [&] { matrix.CopyBlock(0, 0, other, 0, 0, 2, 2); }},
      {"CopyBlockAsync", Call::MemcpyAsync,
       [&] { matrix.CopyBlockAsync(0, 0, other, 0, 0, 2, 2, this->context_->GetStream(0)); }},
      {"SetZero", Call::Memset, [&] { matrix.SetZero(); }},
      {"allocating constructor", Call::Memset, [&] { CuComplexMatrix<T>(2, 2, this->context_.get()); }},
      {"host data constructor", Call::DeviceSynchronize, [&] { CuComplexMatrix<T>(one, 1, 1, this->context_.get()); }},
      {"Resize", Call::DeviceSynchronize, [&] { matrix.Resize(3, 3); }},
      {"SynchronizeStreams", Call::StreamSynchronize, [&] { this->context_->SynchronizeStreams(2); }},
      {"MultiplySync", Call::DeviceSynchronize, [&] { matrix.MultiplySync(other, other); }},
      {"MultiplyBatched", Call::DeviceSynchronize,
       [&] {
         // The pointer vector's own allocation and copy are not the injected kind, so only the
         // batched multiply meets the failing synchronize.
         CuPointerVector pointers;
         pointers.AppendAddress(other.GetData());
         matrix.MultiplyBatched(pointers, 2, 2, pointers, 2, 2, pointers);
       }},
      {"Release", Call::Free, [&] { other.Release(); }},
  };
  for (const Case& c : cases) {
    // The injection fails the first call of the given kind after it is set.
    FailCall(c.kind, 1, 999, "device fell over");
    EXPECT_EQ(ThrownText(c.call), "CUDA error: device fell over") << c.name;
  }
  // None of the failures changed the matrix's shape, and a Release whose free failed leaves other
  // holding its storage.
  EXPECT_EQ(matrix.GetRows(), 2u);
  EXPECT_NE(other.GetData(), nullptr);
}

TEST(CuContextConstruction, EachFailingStepThrowsItsTextAndLeavesNothing) {
  struct Case {
    Call kind;
    size_t nth;
    const char* text;
  };
  // nth picks which StreamCreate fails: 1 the solver's stream, 2 the BLAS stream, and 3 through 10
  // the eight worker streams, 3 being the first and 10 the last.
  const Case cases[] = {
      {Call::Malloc, 1, "Could not allocate memory for device information."},
      {Call::SolverCreate, 1, "cuSolver initialization failed"},
      {Call::StreamCreate, 1, "Unable to create cuda Stream"},
      {Call::SolverSetStream, 1, "Unable to bind stream to cusolver"},
      {Call::BlasCreate, 1, "cuBLAS initialization failed"},
      {Call::StreamCreate, 2, "Unable to create cublas Stream"},
      {Call::BlasSetStream, 1, "Unable to bind stream to cublas"},
      {Call::StreamCreate, 3, "CUDA stream creation failed"},
      {Call::StreamCreate, 10, "CUDA stream creation failed"},
  };
  // A snapshot of the live resources; each failed construction must release everything it had made
  // before the failure.
  const host_leaf::Live before = LiveNow();
  for (const Case& c : cases) {
    FailCall(c.kind, c.nth, 1);
    EXPECT_EQ(ThrownText([] { CuContext<float> context; }), c.text) << c.text << " " << c.nth;
    EXPECT_TRUE(LiveNow() == before) << c.text << ": " << host_leaf::Describe(LiveNow());
    // Clears any injection the construction did not consume, so it cannot reach the next case.
    host_leaf::ClearInjections();
  }
  // A library-load problem surfaces as the solver initialization failure.
  host_leaf::SetGpuLibraryProblem("libcusolver.so.12 not found");
  EXPECT_EQ(ThrownText([] { CuContext<double> context; }), "cuSolver initialization failed");
  EXPECT_TRUE(LiveNow() == before);
}

TEST(CuDeviceVectorFailure, FailedGrowthLeavesTheVectorAsItWas) {
  CuRealVector<double> values;
  values.Resize(2);
  FailNextAllocation();
  // Growing from capacity 2 to 3 fails, and the vector keeps its size, capacity and zeroed values.
  EXPECT_EQ(ThrownText([&] { values.Resize(3); }), "Insufficient cuda memory.");
  EXPECT_EQ(values.GetSize(), 2u);
  EXPECT_EQ(values.GetCapacity(), 2u);
  EXPECT_EQ(values.GetValue(1), 0.0);

  CuPointerVector entries;
  entries.Append(5);
  FailNextAllocation();
  // A full vector (capacity 1) must grow before appending, and that growth fails.
  EXPECT_EQ(ThrownText([&] { entries.Append(6); }), "Insufficient cuda memory.");
  EXPECT_EQ(entries.GetSize(), 1u);
  EXPECT_EQ(entries.GetValue(0), 5u);
  // The growth copies the old entries with the first Memcpy and writes the new entry with the
  // second. Failing the second leaves the growth in place (capacity 2) but the size still 1.
  FailCall(Call::Memcpy, 2, 999, "copy refused");  // the entry's copy, after the growth's
  EXPECT_EQ(ThrownText([&] { entries.Append(6); }), "CUDA error: copy refused");
  EXPECT_EQ(entries.GetCapacity(), 2u);
  EXPECT_EQ(entries.GetSize(), 1u);

  // A whole array in one copy: storage replaced only when too small, and kept on a failure.
  const size_t copies = host_leaf::CallCount(Call::Memcpy);
  // Both values go in one copy, and they fit in the capacity of 2, so nothing is allocated.
  entries.Assign({7, 8});
  EXPECT_EQ(host_leaf::CallCount(Call::Memcpy) - copies, 1u);
  EXPECT_EQ(entries.GetSize(), 2u);
  EXPECT_EQ(entries.GetValue(1), 8u);
  FailNextAllocation();
  // Three values need new storage; both a failed allocation and a failed copy keep the old
  // storage, size, capacity and values.
  EXPECT_EQ(ThrownText([&] { entries.Assign({1, 2, 3}); }), "Insufficient cuda memory.");
  FailCall(Call::Memcpy, 1, 999, "copy refused");
  EXPECT_EQ(ThrownText([&] { entries.Assign({1, 2, 3}); }), "CUDA error: copy refused");
  EXPECT_EQ(entries.GetSize(), 2u);
  EXPECT_EQ(entries.GetCapacity(), 2u);
  EXPECT_EQ(entries.GetValue(0), 7u);
  entries.Assign({4, 5, 6});
  // The new capacity is exactly the three assigned values, not a doubling.
  EXPECT_EQ(entries.GetCapacity(), 3u);
  EXPECT_EQ(entries.GetValue(2), 6u);
  // An empty list leaves size 0.
  entries.Assign({});
  EXPECT_EQ(entries.GetSize(), 0u);
}

}  // namespace
}  // namespace zentrix::cuda_test
