// The reserved words of the two dialects and the spellings of every fixed token.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "qasm/syntax/token_kind.hpp"

namespace zentrix::qasm_syntax {

enum class Dialect : uint8_t { OpenQasm2, OpenQasm3 };

// The keyword kind of a word in the dialect; nothing for an identifier. Gate
// names, constants and built-in functions are identifiers here: the reader
// resolves them by scope.
std::optional<TokenKind> FindKeyword(std::string_view word, Dialect dialect);

}  // namespace zentrix::qasm_syntax

namespace zentrix::qasm_syntax {

// The longest punctuation or operator spelling that text begins with: its kind
// and length; a length of 0 when none does.
struct OperatorMatch {
  TokenKind kind = TokenKind::Unknown;
  uint32_t length = 0;
};
OperatorMatch MatchOperator(std::string_view text);

}  // namespace zentrix::qasm_syntax
