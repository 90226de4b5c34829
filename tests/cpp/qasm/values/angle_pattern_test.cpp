// angle[64] patterns of doubles against an exact reference computed with
// Python's fractions (tests/data/openqasm/make_angle_reference.py).
#include "qasm/values/angle_pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace zentrix::qasm {
namespace {

TEST(AnglePattern, FromRadiansAgreesWithAnExactReference) {
  std::ifstream reference(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm/angle_reference.txt");
  ASSERT_TRUE(reference) << "tests/data/openqasm/make_angle_reference.py writes it";
  int lines = 0;
  for (std::string bitsText, fractionText; reference >> bitsText >> fractionText; ++lines) {
    const uint64_t bits = std::stoull(bitsText, nullptr, 16);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    const uint64_t expected = std::stoull(fractionText);
    const uint64_t got = AngleFromRadians(x, 64);
    const uint64_t distance = got > expected ? got - expected : expected - got;
    // Near a full turn the two may wrap to opposite ends.
    EXPECT_LE(std::min(distance, UINT64_MAX - distance + 1), uint64_t{1} << 11) << x;
  }
  EXPECT_EQ(lines, 700);
}

}  // namespace
}  // namespace zentrix::qasm
