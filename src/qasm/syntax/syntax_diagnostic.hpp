// The one failure value of the lexer and the parser.
#pragma once
#include <cstdint>
#include <string>

#include "qasm/syntax/source_span.hpp"

namespace zentrix::qasm_syntax {

// A numbered code of the table in openqasm_error_codes.hpp and the span of the
// token it is about. detail holds the few reports whose text is not the
// code's own message (an include file that cannot be read); for E3 it is a
// line added under the report (the memory budget passed); it is empty
// otherwise.
struct SyntaxDiagnostic {
  int32_t code = 0;
  SourceSpan span;
  std::string detail;
};

}  // namespace zentrix::qasm_syntax
