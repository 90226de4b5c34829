/*
 * Gives every file one double value of pi, taken from std::numbers.
 */
#pragma once
#include <numbers>

namespace zentrix {

inline constexpr double kPi = std::numbers::pi;

}  // namespace zentrix
