#pragma once
#include <cstdint>
#include <string>

namespace zentrix {

// The engine's saved state: the same body in an EngineSnapshot block and in the
// engine section of a system-state file, where this tag stands in front of it.
inline constexpr const char* kEngineStateTag = "ZNTXSTATEFILEMARKER01";

// What the readers of a saved state report.
inline constexpr const char* kEngineStateTagMismatch = "Invalid file provided. Key string does not match.";
inline constexpr const char* kEngineStateInconsistent = "Invalid file provided. Inconsistent engine state.";

inline std::string QubitCountMismatch(uint64_t given, uint64_t actual) {
  return "Number of qubits is not matching. Given: " + std::to_string(given) + " Actual: " + std::to_string(actual);
}
inline std::string ClbitCountMismatch(uint64_t given, uint64_t actual) {
  return "Number of clbits is not matching. Given: " + std::to_string(given) + " Actual: " + std::to_string(actual);
}
inline std::string SiteCountMismatch(uint64_t given, uint64_t actual) {
  return "Qubit States are not matching. Given: " + std::to_string(given) + " Actual: " + std::to_string(actual);
}
inline std::string MemorySizeMismatch(uint64_t given, uint64_t found) {
  return "Memory Sizes are not matching. Given: " + std::to_string(given) + " Found: " + std::to_string(found);
}

}  // namespace zentrix
