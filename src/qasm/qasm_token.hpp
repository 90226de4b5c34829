#pragma once
#include <cstdint>
#include <string>

#include "foundation/qasm_keyword_table.hpp"

namespace zentrix {

// One token of QASM source: its text, its kind (a QASMTokenKind for keywords,
// one of the character-class kinds below otherwise) and an auxiliary value that
// tokens read from a source leave 0.
struct QASMToken {
  std::string text;
  int32_t kind = 108;
  int64_t aux = 0;
};

// Kinds of the readers' character classes: a delimiter character is the kind of
// its index in the delimiter string; then words, numbers and the end of input.
inline constexpr int32_t TokenTab = 0;
inline constexpr int32_t TokenCarriageReturn = 1;
inline constexpr int32_t TokenLineFeed = 2;
inline constexpr int32_t TokenBlank = 3;
inline constexpr int32_t TokenExclamation = 4;
inline constexpr int32_t TokenQuote = 5;
inline constexpr int32_t TokenHash = 6;
inline constexpr int32_t TokenDollar = 7;
inline constexpr int32_t TokenPercent = 8;
inline constexpr int32_t TokenAmpersand = 9;
inline constexpr int32_t TokenApostrophe = 10;
inline constexpr int32_t TokenLeftParen = 11;
inline constexpr int32_t TokenRightParen = 12;
inline constexpr int32_t TokenStar = 13;
inline constexpr int32_t TokenPlus = 14;
inline constexpr int32_t TokenComma = 15;
inline constexpr int32_t TokenMinus = 16;
inline constexpr int32_t TokenPoint = 17;
inline constexpr int32_t TokenSlash = 18;
inline constexpr int32_t TokenColon = 19;
inline constexpr int32_t TokenSemicolon = 20;
inline constexpr int32_t TokenLess = 21;
inline constexpr int32_t TokenEquals = 22;
inline constexpr int32_t TokenGreater = 23;
inline constexpr int32_t TokenQuestion = 24;
inline constexpr int32_t TokenAt = 25;
inline constexpr int32_t TokenLeftBracket = 26;
inline constexpr int32_t TokenBackslash = 27;
inline constexpr int32_t TokenRightBracket = 28;
inline constexpr int32_t TokenCaret = 29;
inline constexpr int32_t TokenBackquote = 30;
inline constexpr int32_t TokenLeftBrace = 31;
inline constexpr int32_t TokenBar = 32;
inline constexpr int32_t TokenRightBrace = 33;
inline constexpr int32_t TokenTilde = 34;
inline constexpr int32_t TokenIdentifier = 35;
inline constexpr int32_t TokenNumber = 36;
inline constexpr int32_t TokenEndOfInput = 37;
inline constexpr int32_t TokenNone = 108;  // a token not read yet; ends grammar tables

// The 35 delimiter characters in kind order: tab, carriage return, line feed,
// blank, then the printable ASCII characters other than letters, digits and "_".
inline constexpr char kQASMDelimiters[] =
    "\t\r\n !\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";

inline bool IsLineBreak(const QASMToken& token) {
  return token.kind == TokenCarriageReturn || token.kind == TokenLineFeed;
}

}  // namespace zentrix
