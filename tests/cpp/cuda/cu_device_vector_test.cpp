// Growable device arrays on whichever leaf the program links.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "cuda/cu_device_vector.hpp"
#include "cuda_test_support.hpp"

namespace zentrix::cuda_test {
namespace {

// Skips each test when DeviceAvailable reports no device; it holds no other state.
template <class T>
class CuRealVectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
  }
};
TYPED_TEST_SUITE(CuRealVectorTest, Precisions);

TYPED_TEST(CuRealVectorTest, ResizeGrowsToTwiceTheCapacityAndZeroesNewValues) {
  CuRealVector<TypeParam> vector;
  // A default vector owns no storage: null data, size 0, capacity 0.
  EXPECT_EQ(vector.GetData(), nullptr);
  EXPECT_EQ(vector.GetElementSize(), sizeof(TypeParam));
  EXPECT_EQ(vector.GetSize(), 0u);
  EXPECT_EQ(vector.GetCapacity(), 0u);
  struct Step {
    size_t n, capacity;
  };
  std::vector<TypeParam> mirror;  // what the vector must hold
  // Growth goes to the larger of n and twice the capacity: 0 to 3 gives 3, 4 gives max(4, 6) = 6,
  // 2 and 5 fit in 6, and 20 gives max(20, 12) = 20.
  for (const Step step : {Step{3, 3}, Step{4, 6}, Step{2, 6}, Step{5, 6}, Step{20, 20}}) {
    if (!mirror.empty()) {
      // Values in use are kept; values beyond the old size read zero.
      const TypeParam seven = 7;
      // The last in-use element is set to 7 on the device and in the mirror before each resize, to
      // show that kept values survive.
      ASSERT_TRUE(leaf::Memcpy(vector.GetData() + mirror.size() - 1, &seven, sizeof seven,
                               CopyKind::HostToDevice).Ok());
      mirror.back() = seven;
    }
    vector.Resize(step.n);
    // The mirror pads with zeros, as the vector must. After shrinking to 2 and growing to 5,
    // elements 2 and 3 once held 7 in the same storage, yet they must read zero again.
    mirror.resize(step.n, 0);
    EXPECT_EQ(vector.GetSize(), step.n);
    EXPECT_EQ(vector.GetCapacity(), step.capacity) << step.n;
    for (size_t i = 0; i < step.n; ++i) EXPECT_EQ(vector.GetValue(i), mirror[i]) << step.n << " " << i;
  }
  try {
    // The size is 20, so index 20 is one past the end.
    vector.GetValue(20);
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "Vector index out of range");
  }
  // A copy gets its own storage, with capacity equal to the source's size.
  const CuRealVector<TypeParam> copy(vector);
  EXPECT_EQ(copy.GetSize(), 20u);
  EXPECT_EQ(copy.GetCapacity(), 20u);
  EXPECT_NE(copy.GetData(), vector.GetData());
}

TEST(CuPointerVectorTest, AppendDoublesTheCapacity) {
  if (!DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
  CuPointerVector entries;
  // Each entry takes 8 bytes.
  EXPECT_EQ(entries.GetElementSize(), 8u);
  // Capacity doubles from 1 on each append that does not fit: 1, 2, 4, 4, 8 for five appends.
  const size_t capacities[] = {1, 2, 4, 4, 8};
  for (size_t i = 0; i < 5; ++i) {
    entries.Append(100 + i);
    EXPECT_EQ(entries.GetCapacity(), capacities[i]);
  }
  int anchor = 0;
  // AppendAddress stores the pointer as an integer entry, which is read back through
  // reinterpret_cast below.
  entries.AppendAddress(&anchor);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(entries.GetValue(i), 100 + i);
  EXPECT_EQ(entries.GetValue(5), reinterpret_cast<std::uintptr_t>(&anchor));
  CuPointerVector moved(std::move(entries));
  // Moving out leaves the source with null data.
  EXPECT_EQ(entries.GetData(), nullptr);
  EXPECT_EQ(moved.GetSize(), 6u);
  moved.Release();
  EXPECT_EQ(moved.GetCapacity(), 0u);
}

}  // namespace
}  // namespace zentrix::cuda_test
