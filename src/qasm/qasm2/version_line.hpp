// Signs that a source read as OpenQASM 2 is a program of another version: it
// opens with another version, or includes the OpenQASM 3 standard gates
// before any OpenQASM 2 header.
#pragma once
#include <optional>
#include <string_view>

#include "qasm/syntax/syntax_diagnostic.hpp"

namespace zentrix::qasm2_import {

// E31 at the version of a main source whose first statement is "OPENQASM v;"
// with v other than 2.0, or at an include of "stdgates.inc" that no
// "OPENQASM 2.0;" precedes; nothing otherwise. Reads the main source alone.
std::optional<qasm_syntax::SyntaxDiagnostic> ForeignProgram(std::string_view main_source);

}  // namespace zentrix::qasm2_import
