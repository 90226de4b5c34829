#pragma once
#include <cstdint>

namespace zentrix {

// The most elements a program may make the OpenQASM 3 reader allocate in one
// value (variables, index lists, bit strings, array results).
inline constexpr uint64_t kQASMMaxElements = uint64_t{1} << 24;

}  // namespace zentrix
