#pragma once
#include <string_view>

namespace zentrix {

// Whether the standard include file qelib1.inc (as Qiskit ships it) defines a
// gate of this name. Such names stay reserved in OpenQASM 2 sources, and the
// OpenQASM 2 writer defines every other gate it writes.
bool IsQelib1GateName(std::string_view name);

// Whether a word is a gate word of this library's OpenQASM 2 reader that neither
// OpenQASM 2 itself nor qelib1.inc reserves (r, cs, ecr, delay, ...): other tools
// use such words as register names and define such gates themselves.
bool IsQasm2FreeGateWord(std::string_view word);

}  // namespace zentrix
