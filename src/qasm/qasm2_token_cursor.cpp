#include "qasm/qasm2_token_cursor.hpp"

#include <cstring>

namespace zentrix {

// Helpers of this file alone, named so that no other file compiled with it meets them.
namespace qasm2_pieces {

using qasm_syntax::SyntaxToken;
using qasm_syntax::TokenKind;

bool IsDelimiter(char c) { return c != '\0' && std::strchr(kQASMDelimiters, c) != nullptr; }
int32_t DelimiterKind(char c) { return static_cast<int32_t>(std::strchr(kQASMDelimiters, c) - kQASMDelimiters); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsComment(const SyntaxToken& token) {
  return token.kind == TokenKind::Unknown && token.text == "/*";
}

// Tokens read a character at a time.
bool SpelledAsText(const SyntaxToken& token) {
  return token.kind != TokenKind::EndOfInput && token.kind != TokenKind::LineBreak && !IsComment(token) &&
         !token.text.empty();
}

// The second token continues the first: nothing stands between them.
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

}  // namespace qasm2_pieces

size_t Qasm2TokenCursor::SpellingLength(const Token& token) {
  return token.text.size() + (token.kind == Kind::StringLiteral ? 2 : 0);  // a quoted text's quotes
}

bool Qasm2TokenCursor::AtLineEnd() const {
  if (next_.offset != 0 || next_.index == 0) return false;
  const Token& ended = At(next_.index - 1);
  const Token& following = At(next_.index);
  return following.kind == Kind::LineBreak && following.span.file == ended.span.file &&
         following.span.line == ended.span.line && following.span.column == ended.span.column + ended.span.length;
}

char Qasm2TokenCursor::CharAt(const Mark& mark) const {
  const Token& token = At(mark.index);
  if (token.kind == Kind::StringLiteral) {
    if (mark.offset == 0 || mark.offset == token.text.size() + 1) return '"';
    return mark.offset <= token.text.size() ? token.text[mark.offset - 1] : '\0';
  }
  return mark.offset < token.text.size() ? token.text[mark.offset] : '\0';
}

std::optional<std::string> Qasm2TokenCursor::ReadRestOfQuotedText() {
  const Token& token = At(last_.index);
  if (token.kind != Kind::StringLiteral || last_.offset != 0 || next_.index != last_.index) {
    return std::nullopt;
  }
  next_ = {last_.index + 1, 0};
  last_length_ = token.span.length;
  return token.text;
}

bool Qasm2TokenCursor::QuotedTextIsIncludeName() const {
  if (At(last_.index).kind != Kind::StringLiteral) return false;
  size_t before = last_.index;
  while (before > 0 && At(before - 1).kind == Kind::LineBreak) --before;
  size_t after = last_.index + 1;
  while (At(after).kind == Kind::LineBreak) ++after;
  return before > 0 && At(before - 1).kind == Kind::Include && At(after).kind == Kind::Semicolon;
}

QASMToken Qasm2TokenCursor::Read(bool splitDigitRuns) {
  const Token& token = At(next_.index);
  last_ = next_;
  any_read_ = true;
  pushed_back_ = false;
  last_length_ = 0;
  word_at_line_end_ = false;
  if (token.kind == Kind::EndOfInput) {
    reached_end_ = true;
    return QASMToken{"", TokenEndOfInput, 0};
  }
  if (token.kind == Kind::LineBreak) {
    ++next_.index;
    return QASMToken{"\n", TokenLineFeed, 0};
  }
  if (qasm2_pieces::IsComment(token)) {
    ++next_.index;
    last_length_ = 2;  // the importer's column stands after the opening "/*"
    return QASMToken{"/*", TokenCommentOpen, 0};
  }
  // Steps over one character, on to the next token at the end of this one's
  // text; false when no adjoining token continues there.
  auto step = [this]() {
    const Token& current = At(next_.index);
    if (++next_.offset < SpellingLength(current)) return true;
    next_ = {next_.index + 1, 0};
    return qasm2_pieces::Adjoins(current, At(next_.index));
  };
  // Blanks inside a quoted text are no tokens either.
  while (token.kind == Kind::StringLiteral && (CharAt(next_) == ' ' || CharAt(next_) == '\t')) ++next_.offset;
  const char first = CharAt(next_);
  if (qasm2_pieces::IsDelimiter(first)) {
    last_length_ = 1;
    const bool more = step();
    if (first == '*' && more && CharAt(next_) == '/') {
      step();
      last_length_ = 2;
      return QASMToken{"*/", TokenCommentClose, 0};
    }
    // After "/" or "*" the importer looks one character further, for a comment.
    word_at_line_end_ = (first == '/' || first == '*') && AtLineEnd();
    return QASMToken{std::string(1, first), qasm2_pieces::DelimiterKind(first), 0};
  }
  // A word runs over every character that is no delimiter, across tokens that adjoin.
  std::string text;
  const bool digits = qasm2_pieces::IsDigit(first);
  for (char c = first; !qasm2_pieces::IsDelimiter(c); c = CharAt(next_)) {
    if (splitDigitRuns && qasm2_pieces::IsDigit(c) != digits) break;
    text.push_back(c);
    if (!step()) break;
  }
  last_length_ = static_cast<uint32_t>(text.size());
  word_at_line_end_ = AtLineEnd();
  const int32_t kind = qasm2_pieces::WordKind(text);
  return QASMToken{std::move(text), kind, 0};
}

void Qasm2TokenCursor::PushBack() {
  if (!any_read_) return;
  next_ = last_;
  pushed_back_ = true;
}

void Qasm2TokenCursor::Rewind() {
  next_ = {};
  last_ = {};
  last_length_ = 0;
  any_read_ = false;
  pushed_back_ = false;
  reached_end_ = false;
}

Qasm2TokenCursor::Place Qasm2TokenCursor::StartOf(const Span& span) {
  return {span.file, span.line - 1, span.column - 1 + qasm2_pieces::LineOffset(span.line)};
}

Qasm2TokenCursor::Place Qasm2TokenCursor::AfterEnd(const Span& span) {
  Place place = StartOf(span);
  place.column += 1;  // reading the end of input counts one more
  return place;
}

Qasm2TokenCursor::Place Qasm2TokenCursor::Position() const {
  if (!any_read_) return {};
  const Token& token = At(last_.index);
  if (token.kind == Kind::EndOfInput) return AfterEnd(token.span);
  if (token.kind == Kind::LineBreak) {
    // Pushed back, the line end leaves the reader at column 0 of its own line;
    // read, at the start of the next.
    return pushed_back_ ? Place{token.span.file, token.span.line - 1, 0}
                       : Place{token.span.file, token.span.line, 1};
  }
  Place place = StartOf(token.span);
  if (word_at_line_end_) {
    place.column = pushed_back_ ? 0 : 1;
    return place;
  }
  place.column += last_.offset;
  if (!pushed_back_) place.column += last_length_;
  return place;
}

}  // namespace zentrix
