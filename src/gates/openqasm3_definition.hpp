#pragma once
// How an OpenQASM 3 text defines a gate that stdgates.inc lacks, kept with the
// gate's other facts (a row of the gate table or of the composite gates).
#include <cstdint>
#include <string_view>

namespace zentrix {

enum class OpenQasm3Body : uint8_t {
  Unset,
  None,    // no definition: stdgates.inc has the gate, or the text defines no gate for it
  AsQasm2, // the row's OpenQASM 2 definition, which is OpenQASM 3 as well
  Text,    // "<signature> { <body> }", the body in stdgates.inc gates, U, gphase and modifiers
};

// Parameters are named p0, p1, ... so that their names sort in their order:
// some readers bind a definition's parameters by sorted name.
struct OpenQasm3Definition {
  OpenQasm3Body form = OpenQasm3Body::None;
  std::string_view signature{};  // "gate rxx(p0) a, b"; for OpenQasm3Body::Text
  std::string_view body{};
};

}  // namespace zentrix
