#include "qasm/syntax/qasm2_report_place.hpp"

namespace zentrix::qasm_syntax {
namespace {

// Lines after the first count from 1: a line end leaves the counter there.
uint64_t LineOffset(uint32_t line) { return line > 1 ? 1 : 0; }

// Reading a word, "/" or "*" looks at the character after it, so one that
// ends its line reads that line end and steps back over it.
bool LooksPastItsEnd(const SyntaxToken& token) {
  switch (token.kind) {
    case TokenKind::EndOfInput:
    case TokenKind::StringLiteral:
    case TokenKind::Unknown: return false;
    case TokenKind::Identifier:
    case TokenKind::IntegerLiteral:
    case TokenKind::FloatLiteral:
    case TokenKind::Slash:
    case TokenKind::Star: return true;
    default: return token.kind >= TokenKind::OpenQasm;  // a keyword is a word
  }
}

bool EndsItsLine(const SyntaxToken& token) { return token.at_line_end && LooksPastItsEnd(token); }

// The importer read punctuation a character at a time ("==" as "=" and "="):
// what it read of an operator is its first character.
uint32_t LengthRead(const SyntaxToken& token) {
  const bool punctuation = token.kind >= TokenKind::LeftParen && token.kind < TokenKind::OpenQasm;
  return punctuation ? 1 : token.span.length;
}

SourceSpan AfterTheEnd(const SyntaxToken& end) {
  SourceSpan point = end.span;
  point.column += 1;  // reading the end of input counts one more
  point.length = 0;
  return point;
}

}  // namespace

Qasm2ReportPlace Qasm2ReportColumn(const SourceSpan& point) {
  // Column 0 stands only on a later line: position 0, its line's end.
  const uint64_t counted = point.column + LineOffset(point.line);
  return {point.file, point.line, counted == 0 ? 0 : counted - 1};
}

SourceSpan Qasm2PointAtPosition(uint32_t file, uint32_t line, uint64_t position) {
  // Position 0 of the first line is its column 1; of a later line, column 0.
  const uint64_t column = position + 1 - LineOffset(line);
  return {file, line, static_cast<uint32_t>(column), 0};
}

SourceSpan Qasm2LineEndPoint(uint32_t file, uint32_t line) { return Qasm2PointAtPosition(file, line, 0); }

SourceSpan Qasm2PointBefore(const SyntaxToken& token) {
  if (token.kind == TokenKind::EndOfInput) return AfterTheEnd(token);
  if (EndsItsLine(token)) return Qasm2LineEndPoint(token.span.file, token.span.line);
  return {token.span.file, token.span.line, token.span.column, 0};
}

SourceSpan Qasm2PointAfter(const SyntaxToken& token) {
  if (token.kind == TokenKind::EndOfInput) return AfterTheEnd(token);
  if (EndsItsLine(token)) return Qasm2PointAtPosition(token.span.file, token.span.line, 1);
  return {token.span.file, token.span.line, token.span.column + LengthRead(token), 0};
}

}  // namespace zentrix::qasm_syntax

namespace zentrix::qasm_syntax {

SourceSpan Qasm2PointAfterRun(const SyntaxToken& token) {
  SourceSpan point = Qasm2PointAfter(token);
  const bool word = token.kind == TokenKind::Identifier || token.kind >= TokenKind::OpenQasm;
  if (!word || token.text.empty()) return point;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t run = 1;
  while (run < token.text.size() && isDigit(token.text[run]) == isDigit(token.text[0])) ++run;
  if (run == token.text.size()) return point;
  return {token.span.file, token.span.line, token.span.column + static_cast<uint32_t>(run), 0};
}

}  // namespace zentrix::qasm_syntax
