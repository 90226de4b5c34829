// The one failure value of the lexer and the parser.
#pragma once
#include <cstdint>
#include <string>

#include "qasm/syntax/source_span.hpp"

namespace zentrix::qasm_syntax {

// A numbered code of the table in openqasm_error_codes.hpp and the span of the
// token it is about. detail holds the few reports whose text is not the
// code's own message (an include file that cannot be read); it is empty
// otherwise. note is a line the report adds under its head (E3: the memory
// budget passed).
struct SyntaxDiagnostic {
  int32_t code = 0;
  SourceSpan span;
  std::string detail;
  std::string note = {};
};

}  // namespace zentrix::qasm_syntax
