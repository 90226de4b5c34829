// One token of the token vector.
#pragma once
#include <string>

#include "qasm/syntax/source_span.hpp"
#include "qasm/syntax/token_kind.hpp"

namespace zentrix::qasm_syntax {

// text is the token's spelling, except: a string or bit-string literal holds
// what stands between its quotes, a pragma the rest of its line, an
// annotation its word and the rest of its line, and a hardware qubit its
// digits.
struct SyntaxToken {
  TokenKind kind = TokenKind::EndOfInput;
  // OpenQASM 2 only, whose rules read line ends: a line end follows the
  // token directly; every line end between the token before and this one
  // ended a "//" comment (its lines then read as one).
  bool at_line_end = false;
  bool after_line_comment = false;
  SourceSpan span;
  std::string text;
};

}  // namespace zentrix::qasm_syntax
