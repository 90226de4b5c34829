#include "qasm/qasm2_token_cursor.hpp"

#include <cstring>

namespace zentrix {

namespace {

using qasm_syntax::SourceSpan;
using qasm_syntax::SyntaxToken;
using qasm_syntax::TokenKind;

bool IsDelimiter(char c) { return c != '\0' && std::strchr(kQASMDelimiters, c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Tokens whose text is their spelling in the source.
bool SpelledAsText(const SyntaxToken& token) {
  return token.kind != TokenKind::EndOfInput && token.kind != TokenKind::LineBreak &&
         token.kind != TokenKind::StringLiteral && !token.text.empty();
}

// The second token continues the first's word: nothing stands between them.
bool Adjoins(const SyntaxToken& first, const SyntaxToken& second) {
  return SpelledAsText(second) && second.span.file == first.span.file && second.span.line == first.span.line &&
         second.span.column == first.span.column + first.span.length;
}

uint64_t LineOffset(uint32_t line) { return line > 1 ? 1 : 0; }

int32_t WordKind(const std::string& text) {
  bool digits = !text.empty();
  for (const char c : text) digits = digits && IsDigit(c);
  if (digits) return TokenNumber;
  const QASMKeyword* keyword = FindQASMKeyword(text, kQASM2Dialect);
  return keyword != nullptr ? static_cast<int32_t>(keyword->kind) : TokenIdentifier;
}

}  // namespace

QASMToken Qasm2TokenCursor::Read(bool splitDigitRuns) {
  const SyntaxToken& token = At(next_.index);
  last_ = next_;
  anyRead_ = true;
  pushedBack_ = false;
  lastLength_ = 0;
  if (token.kind == TokenKind::EndOfInput) {
    reachedEnd_ = true;
    return QASMToken{"", TokenEndOfInput, 0};
  }
  if (token.kind == TokenKind::LineBreak) {
    ++next_.index;
    return QASMToken{"\n", TokenLineFeed, 0};
  }
  if (token.kind == TokenKind::StringLiteral) {
    ++next_.index;
    lastLength_ = token.span.length;
    return QASMToken{token.text, TokenQuote, 1};
  }
  const char first = token.text[next_.offset];
  if (IsDelimiter(first)) {
    lastLength_ = 1;
    if (++next_.offset == token.text.size()) next_ = {next_.index + 1, 0};
    return QASMToken{std::string(1, first), static_cast<int32_t>(std::strchr(kQASMDelimiters, first) - kQASMDelimiters), 0};
  }
  // A word runs over every character that is no delimiter, across tokens that adjoin.
  std::string text;
  for (;;) {
    const std::string& spelling = At(next_.index).text;
    while (next_.offset < spelling.size() && !IsDelimiter(spelling[next_.offset]) &&
           (!splitDigitRuns || IsDigit(spelling[next_.offset]) == IsDigit(first))) {
      text.push_back(spelling[next_.offset++]);
    }
    if (next_.offset < spelling.size()) break;
    const SyntaxToken& ended = At(next_.index);
    next_ = {next_.index + 1, 0};
    const SyntaxToken& following = At(next_.index);
    if (!Adjoins(ended, following) || IsDelimiter(following.text.front()) ||
        (splitDigitRuns && IsDigit(following.text.front()) != IsDigit(first))) {
      break;
    }
  }
  lastLength_ = static_cast<uint32_t>(text.size());
  const int32_t kind = WordKind(text);
  return QASMToken{std::move(text), kind, 0};
}

void Qasm2TokenCursor::PushBack() {
  if (!anyRead_) return;
  next_ = last_;
  pushedBack_ = true;
}

void Qasm2TokenCursor::Rewind() {
  next_ = {};
  last_ = {};
  lastLength_ = 0;
  anyRead_ = false;
  pushedBack_ = false;
  reachedEnd_ = false;
}

Qasm2TokenCursor::Place Qasm2TokenCursor::StartOf(const SourceSpan& span) {
  return {span.file, span.line - 1, span.column - 1 + LineOffset(span.line)};
}

Qasm2TokenCursor::Place Qasm2TokenCursor::AfterEnd(const SourceSpan& span) {
  Place place = StartOf(span);
  place.column += 1;  // reading the end of input counts one more
  return place;
}

Qasm2TokenCursor::Place Qasm2TokenCursor::Position() const {
  if (!anyRead_) return {};
  const SyntaxToken& token = At(last_.index);
  if (token.kind == TokenKind::EndOfInput) return AfterEnd(token.span);
  if (token.kind == TokenKind::LineBreak) {
    // Pushed back, the line end leaves the reader at column 0 of its own line;
    // read, at the start of the next.
    return pushedBack_ ? Place{token.span.file, token.span.line - 1, 0} : Place{token.span.file, token.span.line, 1};
  }
  Place place = StartOf(token.span);
  place.column += last_.offset;
  if (!pushedBack_) place.column += lastLength_;
  return place;
}

}  // namespace zentrix
