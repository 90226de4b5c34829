#include "foundation/qelib1_gates.hpp"

#include <algorithm>
#include <array>

namespace zentrix {

namespace {

constexpr std::array<std::string_view, 42> kQelib1GateNames = {
    "u3",  "u2",  "u1",  "cx", "id",  "u0",  "u",    "p",   "x",   "y",    "z",    "h",   "s",       "sdg",
    "t",   "tdg", "rx",  "ry", "rz",  "sx",  "sxdg", "cz",  "cy",  "swap", "ch",   "ccx", "cswap",   "crx",
    "cry", "crz", "cu1", "cp", "cu3", "csx", "cu",   "rxx", "rzz", "rccx", "rc3x", "c3x", "c3sqrtx", "c4x"};

}  // namespace

bool IsQelib1GateName(std::string_view name) {
  return std::find(kQelib1GateNames.begin(), kQelib1GateNames.end(), name) != kQelib1GateNames.end();
}

}  // namespace zentrix
