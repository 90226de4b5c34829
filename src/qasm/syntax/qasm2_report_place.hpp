// Where an OpenQASM 2 report places a failure. Its character position
// follows the importer's column counter: the first line counts its
// characters from 0, every later line from 1 (a line end sets the counter
// to 1). A failure's point is a span whose column is such that
// Qasm2ReportColumn gives that position; the builders below make one.
#pragma once
#include <cstdint>

#include "qasm/syntax/source_span.hpp"
#include "qasm/syntax/syntax_token.hpp"

namespace zentrix::qasm_syntax {

struct Qasm2ReportPlace {
  uint32_t file = 0;
  uint32_t line = 0;  // from 1
  uint64_t position = 0;
};
Qasm2ReportPlace Qasm2ReportColumn(const SourceSpan& point);

// The point at this position of the line.
SourceSpan Qasm2PointAtPosition(uint32_t file, uint32_t line, uint64_t position);
// The end of a line, where a report about a line end stands (position 0).
SourceSpan Qasm2LineEndPoint(uint32_t file, uint32_t line);
// A fault found at a token that is read again next: the token's start. A
// word, "/" or "*" that a line end directly follows stands at the line's
// end; the end of input stands one past it.
SourceSpan Qasm2PointBefore(const SyntaxToken& token);
// A fault found after a token was read: the place after it (after such a
// word, position 1 of its line; after an operator, after its first
// character, as the importer read them one by one).
SourceSpan Qasm2PointAfter(const SyntaxToken& token);
// The same where the importer read digits and other characters apart (an
// index, a condition's value, what follows them): after the token's first
// run of either.
SourceSpan Qasm2PointAfterRun(const SyntaxToken& token);

}  // namespace zentrix::qasm_syntax
