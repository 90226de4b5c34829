#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrix {

// The maximum bond dimension of a run that names none (and of CUSTOM with a
// threshold of 0 or less); engines and circuits start from it.
inline constexpr uint64_t kDefaultBondCap = 64;

// Run modes; each sets a circuit's maximum bond dimension (CUSTOM takes the threshold option).
enum class PerformanceMode : int32_t {
  HIGHESTEFFICIENCY = 0,
  BALANCEDACCURACY = 1,
  HIGHESTACCURACY = 2,
  AUTOMATIC = 3,
  LIBERAL = 4,
  STANDARD = 5,
  FIXED_128 = 6,
  FIXED_256 = 7,
  FIXED_512 = 8,
  FIXED_1024 = 9,
  FIXED_2048 = 10,
  CUSTOM = 11,
};

// Index = mode value.
inline constexpr std::array<std::string_view, 12> PerformanceModeNames = {
    "HIGHESTEFFICIENCY", "BALANCEDACCURACY", "HIGHESTACCURACY", "AUTOMATIC",
    "LIBERAL",           "STANDARD",         "FIXED_128",       "FIXED_256",
    "FIXED_512",         "FIXED_1024",       "FIXED_2048",      "CUSTOM",
};

std::string_view PerformanceModeName(PerformanceMode mode);
// The mode whose name equals the text exactly; callers upper-case it first.
std::optional<PerformanceMode> PerformanceModeFromName(std::string_view upper_case_name);

}  // namespace zentrix
