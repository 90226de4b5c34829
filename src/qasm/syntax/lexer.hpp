// Lexing one source text into tokens.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/syntax/keyword_table.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"
#include "qasm/syntax/syntax_token.hpp"

namespace zentrix::qasm_syntax {

struct LexOptions {
  Dialect dialect = Dialect::OpenQasm3;
  std::string includePath;  // searched after the name as written  NOLINT(readability-identifier-naming)
  // The bytes the program's tokens and its tree may hold together
  // (kSyntaxBytesPerToken each); past them the source is E3. 0: no bound.
  uint64_t byte_budget = 0;
  // Tokens a source may still add before the budget is spent; set per source by the program's lexing.
  size_t tokens_left = SIZE_MAX;
  // Asked every kInterruptPollTokens tokens, and by the parser every
  // kInterruptPollStatements statements: true stops the reading with QASMInterrupt.
  std::function<bool()> interrupt_check;
};

inline constexpr size_t kInterruptPollTokens = size_t{1} << 14;
inline constexpr size_t kInterruptPollStatements = size_t{1} << 12;

// Throws QASMInterrupt when the check is set and reports an interrupt.
void PollInterrupt(const std::function<bool()>& interrupt_check);

// Appends the tokens of text (read as file number fileIndex) to tokens, without
// an end-of-input token; includes are not followed here. Blanks, line ends and
// comments separate tokens. A byte 0xFF, never part of UTF-8 text, ends the
// source. On failure the tokens read so far stay appended.
std::optional<SyntaxDiagnostic> LexSource(std::string_view text, uint32_t fileIndex, const LexOptions& options,
                                          std::vector<SyntaxToken>& tokens);

// Where the end of input stands in text, as the OpenQASM 2 importer reports it:
// the line of its last character and the column just past it.
SourceSpan EndOfSource(std::string_view text, uint32_t fileIndex);

}  // namespace zentrix::qasm_syntax
