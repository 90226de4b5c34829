// The OpenQASM 2 importer's view of the shared token vector: it hands out the
// tokens as the importer's grammar reads them (a delimiter character or a
// word at a time, digit runs apart on request) and can step back one token.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qasm/qasm_token.hpp"
#include "qasm/syntax/syntax_token.hpp"

namespace zentrix {

class Qasm2TokenCursor {
  using Token = qasm_syntax::SyntaxToken;
  using Kind = qasm_syntax::TokenKind;
  using Span = qasm_syntax::SourceSpan;

 public:
  Qasm2TokenCursor() = default;
  // tokens ends with an end-of-input token and outlives the cursor's use.
  explicit Qasm2TokenCursor(const std::vector<Token>& tokens) : tokens_(&tokens) {}

  // The next token: a line break, a delimiter character, "/*", "*/", a word
  // of letters and digits, or the end of input, which repeats. With splitDigitRuns a word also ends where it
  // changes between digits and other characters.
  QASMToken Read(bool splitDigitRuns);
  // With the opening quote of a quoted text read last: the text up to the
  // closing quote, which is read too. Nothing after a lone quote.
  std::optional<std::string> ReadRestOfQuotedText();
  // Whether the quoted text read last stands as an include statement's name
  // (between "include" and ";", line breaks aside): the lexer has put the
  // file's tokens after such a statement.
  bool QuotedTextIsIncludeName() const;
  // The token read last is read again next; its place is where a report points.
  void PushBack();
  // Back to the first token.
  void Rewind();
  // Where the token read last stands.
  const Span& LastSpan() const { return At(last_.index).span; }
  // Whether the end of input has been read.
  bool ReachedEnd() const { return reached_end_; }

  // Where the importer's reports place this point: the file, its line
  // (0 first) and its column counter (the first line counts its characters
  // from 0, a line end sets the counter to 1).
  struct Place {
    uint32_t file = 0;
    uint64_t line = 0;
    uint64_t column = 0;
  };
  Place Position() const;
  // The column counter where a token or place of the vector starts.
  static Place StartOf(const Span& span);
  // After reading the end of input whose span is given.
  static Place AfterEnd(const Span& span);

 private:
  struct Mark {
    size_t index = 0;
    uint32_t offset = 0;  // within the token's text
  };
  const Token& At(size_t index) const { return (*tokens_)[index]; }
  // Whether the token read last ends right before a line end.
  bool AtLineEnd() const;
  // The character at mark, or '\0' past the text of its token.
  char CharAt(const Mark& mark) const;
  // The length of the token's text as it stands in the source, found without
  // copying it: a word is read a character at a time.
  static size_t SpellingLength(const Token& token);

  const std::vector<Token>* tokens_ = nullptr;
  Mark next_;
  Mark last_;             // where the token read last starts
  uint32_t last_length_ = 0;
  // The token read last ended where its line ends and the importer looks
  // past such a token (a word, "/" or "*"): it reads that line end and steps
  // back over it, which leaves its column at 1.
  bool word_at_line_end_ = false;
  bool any_read_ = false;
  bool pushed_back_ = false;
  bool reached_end_ = false;
};

}  // namespace zentrix
