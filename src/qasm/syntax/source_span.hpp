// Where a token or a node stands in the program's sources.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zentrix::qasm_syntax {

// A run of characters on one line. Lines and columns count from 1; the column
// is the byte's position on its own line.
struct SourceSpan {
  uint32_t file = 0;    // index into SourceFiles::names
  uint32_t line = 0;
  uint32_t column = 0;
  uint32_t length = 0;
};

// The names of the sources a token vector was read from: the main source
// first (empty for a program text), then each included file as it was opened.
struct SourceFiles {
  std::vector<std::string> names;
};

}  // namespace zentrix::qasm_syntax
