/*
 * Tests BitArray's conversions. bits[0] is the least significant bit, so "0011" stores {1,1,0,0}.
 * Underscores in literal text are skipped. ToInteger drops bits past 64. FromInteger with no width
 * keeps the fewest bits that hold the value, and with a width keeps only the low bits.
 */
#include "qasm/bit_array.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zentrix {
namespace {

TEST(BitArray, ConstructionAndConversion) {
  EXPECT_EQ(BitArray::FromLiteralText("0011").bits, (std::vector<uint8_t>{1, 1, 0, 0}));
  EXPECT_EQ(BitArray::FromLiteralText("0011").ToInteger(), 3u);
  EXPECT_EQ(BitArray::FromLiteralText("1_0").bits, (std::vector<uint8_t>{0, 1}));
  EXPECT_TRUE(BitArray::FromLiteralText("__").bits.empty());
  EXPECT_EQ(BitArray{}.ToInteger(), 0u);
  BitArray high;
  high.bits.assign(65, 0);
  high.bits[64] = 1;
  // Only bit 64 is set, and it lies outside a uint64_t, so the integer read is 0 and does not wrap
  // or throw.
  EXPECT_EQ(high.ToInteger(), 0u);
  BitArray ones;
  ones.bits.assign(64, 1);
  EXPECT_EQ(ones.ToInteger(), UINT64_MAX);
  EXPECT_EQ(BitArray::FromInteger(0).bits, (std::vector<uint8_t>{0}));
  EXPECT_EQ(BitArray::FromInteger(0, 4).bits, (std::vector<uint8_t>{0, 0, 0, 0}));
  // 5 is 101 in binary, and a width of 2 keeps its low two bits, {1,0}.
  EXPECT_EQ(BitArray::FromInteger(5, 2).bits, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(BitArray::FromInteger(6).bits, (std::vector<uint8_t>{0, 1, 1}));
}

}  // namespace
}  // namespace zentrix
