#pragma once
// Constants the test tables share: one definition, so that test files compiled
// together in one unit agree.
#include <numbers>

namespace zentrix {

inline constexpr double kPi = std::numbers::pi;

}  // namespace zentrix
