// Lexing one source text into tokens.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qasm/syntax/keyword_table.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"
#include "qasm/syntax/syntax_token.hpp"

namespace zentrix::qasm_syntax {

// Appends the tokens of text (read as file number fileIndex) to tokens, without
// an end-of-input token; includes are not followed here. Blanks, line ends and
// comments separate tokens. A byte 0xFF ends the source, as it does for the
// character reader. On failure the tokens read so far stay appended.
std::optional<SyntaxDiagnostic> LexSource(std::string_view text, uint32_t fileIndex, Dialect dialect,
                                          std::vector<SyntaxToken>& tokens);

}  // namespace zentrix::qasm_syntax
