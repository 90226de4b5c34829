#pragma once
#include <array>
#include <string_view>

namespace zentrix {

struct BackendInfo {
  std::string_view name;
  std::string_view description;
};

// The simulator backends a provider offers, in the order it lists them.
inline constexpr std::array<BackendInfo, 3> BackendCatalogue = {{
    {"cedar_zentrix", "Zentrix Simulator Cedar"},
    {"birch_zentrix", "Zentrix Simulator Birch"},
    {"maple_zentrix", "Zentrix Simulator Maple"},
}};

// Row of a name compared byte for byte, or nullptr.
const BackendInfo* FindBackendInfo(std::string_view name);

}  // namespace zentrix
