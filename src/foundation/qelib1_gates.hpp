#pragma once
#include <string_view>

namespace zentrix {

// Whether the standard include file qelib1.inc (as Qiskit ships it) defines a
// gate of this name. Such names stay reserved in OpenQASM 2 sources, and the
// OpenQASM 2 writer defines every other gate it writes.
bool IsQelib1GateName(std::string_view name);

}  // namespace zentrix
