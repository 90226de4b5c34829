// The kinds of tokens of the OpenQASM front end, both dialects.
#pragma once
#include <cstdint>
#include <string_view>

namespace zentrix::qasm_syntax {

enum class TokenKind : uint8_t {
  // Words, literals and the end.
  Identifier, IntegerLiteral, FloatLiteral, ImaginaryLiteral, BitStringLiteral, StringLiteral,
  TimingLiteral, HardwareQubit,
  Pragma,      // "#pragma" or "pragma": the token's text is the rest of its line
  Annotation,  // "@word" opening a line: the token's text is the word and the rest of the line
  EndOfInput,
  Unknown,     // a character that begins no token
  // Punctuation.
  LeftParen, RightParen, LeftBracket, RightBracket, LeftBrace, RightBrace,
  Comma, Semicolon, Colon, Dot, At, Arrow, Equals, HashDim,
  Hash,  // a "#" that no word follows: the parser judges it by where it stands
  // Operators.
  Plus, Minus, Star, Slash, Percent, Power, Tilde, Exclamation, Ampersand, Pipe, Caret,
  LogicalAnd, LogicalOr, ShiftLeft, ShiftRight, Less, LessEqual, Greater, GreaterEqual,
  EqualEqual, NotEqual, DoublePlus,
  PlusEquals, MinusEquals, StarEquals, SlashEquals, PercentEquals, PowerEquals,
  AmpersandEquals, PipeEquals, CaretEquals, ShiftLeftEquals, ShiftRightEquals, TildeEquals,
  // Keywords.
  OpenQasm, Include, Defcalgrammar, Def, Cal, Defcal, Gate, Opaque, Extern, Box, Let,
  Break, Continue, If, Else, End, Return, For, While, In, Switch, Case, Default,
  Input, Output, Const, Readonly, Mutable, Qreg, Qubit, Creg,
  Bool, Bit, Int, Uint, Float, Angle, Complex, Array, Void, Duration, Stretch,
  Gphase, Inv, Pow, Ctrl, Negctrl, Durationof, Delay, Reset, Measure, Barrier,
  True, False, Print,
  PragmaWord,  // "pragma" where no line begins with it: reserved, as every keyword
};

// The spelling of a punctuation, operator or keyword kind; a class name in
// angle brackets (such as "<identifier>") for the others.
std::string_view TokenKindText(TokenKind kind);

}  // namespace zentrix::qasm_syntax
