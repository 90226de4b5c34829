/*
 * Converts performance modes to and from their names, using the enum value as the index into
 * PerformanceModeNames.
 */
#include "foundation/performance_mode.hpp"

namespace zentrix {

std::string_view PerformanceModeName(PerformanceMode mode) {
  auto index = static_cast<size_t>(mode);
  // A value outside 0..11 gives an empty view instead of a read past the array.
  return index < PerformanceModeNames.size() ? PerformanceModeNames[index] : std::string_view();
}

std::optional<PerformanceMode> PerformanceModeFromName(std::string_view upper_case_name) {
  // The match is exact, so lower-case text finds no mode.
  for (size_t i = 0; i < PerformanceModeNames.size(); ++i)
    if (PerformanceModeNames[i] == upper_case_name) return static_cast<PerformanceMode>(i);
  return std::nullopt;
}

}  // namespace zentrix
