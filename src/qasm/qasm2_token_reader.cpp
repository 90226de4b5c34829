// The QASM 2 token reader: tokens are pulled one at a time from the character
// source; look-ahead is undone by pushing characters back onto it.
#include <cctype>

#include "qasm/qasm2.hpp"

namespace zentrix {

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

bool IsAllDigits(const std::string& text) {
  for (char c : text) {
    if (!IsDigit(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

}  // namespace

QASMToken qasm2::ReadToken(bool split_digit_runs) {
  std::string text;
  for (;;) {
    const int c = GetChar();
    if (c == kQASMEndOfInput) {
      if (text.empty()) return QASMToken{"", TokenEndOfInput, 0};
      UngetChar();
      break;
    }
    const size_t delimiter = delimiters.find(static_cast<char>(c));
    if (delimiter == std::string::npos) {
      // With split_digit_runs a word also ends where it changes between digits
      // and other characters; such a word is all digits or holds none.
      if (split_digit_runs && !text.empty() && IsDigit(c) != IsDigit(static_cast<unsigned char>(text[0]))) {
        UngetChar();
        break;
      }
      text.push_back(static_cast<char>(c));
      continue;
    }
    if (!text.empty()) {
      UngetChar();
      break;
    }
    const auto kind = static_cast<int32_t>(delimiter);
    if (kind == TokenTab || kind == TokenBlank) continue;
    if (kind == TokenSlash) {
      const int next = GetChar();
      if (next == '/') {
        // A line comment, its line end included, never becomes a token.
        for (int skipped = GetChar(); skipped != '\n' && skipped != kQASMEndOfInput; skipped = GetChar()) {
        }
        continue;
      }
      if (next == '*') return QASMToken{"/*", TokenCommentOpen, 0};
      UngetChar();
      return QASMToken{"/", TokenSlash, 0};
    }
    if (kind == TokenStar) {
      if (GetChar() == '/') return QASMToken{"*/", TokenCommentClose, 0};
      UngetChar();
      return QASMToken{"*", TokenStar, 0};
    }
    return QASMToken{std::string(1, static_cast<char>(c)), kind, 0};
  }
  if (IsAllDigits(text)) return QASMToken{std::move(text), TokenNumber, 0};
  const QASMKeyword* keyword = FindQASMKeyword(text, kQASM2Dialect);
  const int32_t kind = keyword != nullptr ? static_cast<int32_t>(keyword->kind) : TokenIdentifier;
  return QASMToken{std::move(text), kind, 0};
}

void qasm2::SkipLineBreaks(QASMToken& t) {
  while (IsLineBreak(t)) t = ReadToken(false);
}

void qasm2::NextToken() {
  token = ReadToken(false);
  SkipLineBreaks(token);
}

bool qasm2::SkipBlockComment(QASMToken& t) {
  int depth = t.kind == TokenCommentOpen ? 0 : 1;
  for (;;) {
    if (t.kind == TokenCommentOpen) {
      ++depth;
    } else if (t.kind == TokenCommentClose) {
      if (depth == 1) return true;
      --depth;
    } else if (t.kind == TokenEndOfInput) {
      break;
    }
    t = ReadToken(false);
    SkipLineBreaks(t);
  }
  error_code = 6;
  return false;
}

QASMToken qasm2::ReadSignificantToken(bool split_digit_runs) {
  QASMToken t = ReadToken(split_digit_runs);
  SkipLineBreaks(t);
  return t;
}

}  // namespace zentrix
