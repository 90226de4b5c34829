// Which reader takes an OpenQASM source, chosen once from its version line.
#pragma once
#include <string>
#include <string_view>

#include "qasm/syntax/keyword_table.hpp"

namespace zentrix {

// The dialect of a source, read from its start only: a first statement
// "OPENQASM 2.0" (blank space and comments before and inside it) makes it
// OpenQASM 2; any other version, or none, OpenQASM 3, whose reader refuses
// what it does not take. Both grammars put the version line first.
qasm_syntax::Dialect SourceDialect(std::string_view text);

// The same for a file, of which only the start is read. A file that cannot
// be read goes to the OpenQASM 2 importer, whose report of it callers keep.
qasm_syntax::Dialect FileDialect(const std::string& path);

}  // namespace zentrix
