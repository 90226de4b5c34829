#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/gates.hpp"

namespace zentrix {

struct GateInfo {
  int32_t id;
  std::string_view qasm_name;
  std::string_view display_name;
};

// The 90 rows in their stored order (id order but for delay, ct and u0).
extern const std::array<GateInfo, 90> GateCatalogue;

// The row of an id, or nullptr when no row has it (0, negative, above 90).
const GateInfo* FindGateInfo(int32_t id);
// Names of an id; the empty text when no row has it.
std::string_view GateQasmName(int32_t id);
std::string_view GateDisplayName(int32_t id);

// Two-qubit kinds the engines apply through the general 4x4 matrix path.
bool IsTwoQubitMatrixGate(int32_t id);

}  // namespace zentrix
