#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zentrix {

// The kinds of the QASM words, in their fixed numbering. The readers lex with their own
// table (qasm/syntax/keyword_table.hpp); this one tells the OpenQASM 2 importer's walk, the
// QASM writers and the qelib1 gate list which words a dialect takes for its own, and of what
// kind. Kinds 0 to 37 number the character classes (a delimiter by its index in
// kQASMDelimiters, a word, a number, the end of input); the table uses 38 to 208. Token
// kinds are not Gates values: "cx" is TokenCx (63) here and GateCx (20) there.
enum QASMTokenKind : int32_t {
  TokenE = 38,  // "E" and "e"
  TokenOpenQasm = 39, TokenInclude = 40, TokenQreg = 41, TokenCreg = 42, TokenGate = 43,
  // Gate words and the statement words among them.
  TokenBarrier = 45, TokenC3sqrtx = 46, TokenC3x = 47, TokenC4x = 48, TokenCcx = 49,
  TokenCh = 50, TokenCp = 51, TokenCrx = 52, TokenCry = 53, TokenCrz = 54, TokenCswap = 55,
  TokenCsx = 56, TokenCu = 57, TokenCu1 = 58, TokenCu3 = 59, TokenCs = 60, TokenCsdg = 61,
  TokenCt = 62, TokenCx = 63, TokenCxUpper = 64, TokenCy = 65, TokenCz = 66, TokenEcr = 67,
  TokenDcx = 68, TokenH = 69, TokenId = 70, TokenIf = 71, TokenMeasure = 72, TokenOpaque = 73,
  TokenPhase = 74, TokenRc3x = 75, TokenRccx = 76, TokenReset = 77, TokenRx = 78,
  TokenRxx = 79, TokenRy = 80, TokenRz = 81, TokenRv = 82, TokenRyy = 83, TokenRzx = 84,
  TokenRzz = 85, TokenS = 86, TokenSdg = 87, TokenSwap = 88, TokenSx = 89, TokenSxdg = 90,
  TokenT = 91, TokenTdg = 92, TokenU = 93, TokenUUpper = 94, TokenU0 = 95, TokenU1 = 96,
  TokenU2 = 97, TokenU3 = 98, TokenX = 99, TokenY = 100, TokenZ = 101, TokenIswap = 102,
  TokenDelay = 103, TokenNop = 104, TokenGphase = 105, TokenR = 106,
  // Constants and built-in functions.
  TokenPi = 112, TokenSin = 113, TokenCos = 114, TokenTan = 115, TokenLn = 116, TokenExp = 117,
  TokenSqrt = 118, TokenCbrt = 119, TokenAsin = 120, TokenAcos = 121, TokenAtan = 122,
  TokenCeiling = 123, TokenFloor = 124, TokenLog = 125, TokenMod = 126, TokenPopcount = 127,
  TokenRotr = 128, TokenRotl = 129,
  // OpenQASM 3 declarations, types, constants and functions.
  TokenDef = 130, TokenQubit = 131, TokenBit = 132, TokenConst = 133, TokenUint = 134,
  TokenInt = 135, TokenFloat = 136, TokenAngle = 137, TokenComplex = 138, TokenBool = 139,
  TokenTau = 140, TokenEuler = 141, TokenArray = 142, TokenDuration = 143, TokenStretch = 144,
  TokenLet = 145, TokenReal = 146, TokenImag = 147, TokenPow = 148,
  TokenFalse = 149, TokenTrue = 150,
  // Operators.
  TokenIncrement = 151, TokenDecrement = 152, TokenPower = 153, TokenLogicalOr = 154,
  TokenLogicalAnd = 155, TokenEqual = 156, TokenNotEqual = 157, TokenAddAssign = 158,
  TokenSubtractAssign = 159, TokenMultiplyAssign = 160, TokenDivideAssign = 161,
  TokenAndAssign = 162, TokenOrAssign = 163, TokenXorAssign = 164, TokenShiftLeftAssign = 165,
  TokenShiftRightAssign = 166, TokenModuloAssign = 167, TokenPowerAssign = 168,
  TokenGreaterEqual = 169, TokenLessEqual = 170, TokenShiftRight = 171, TokenShiftLeft = 172,
  TokenLeftArrow = 185, TokenRightArrow = 186,
  // OpenQASM 3 statements, gate modifiers, comment markers and calibration words.
  TokenPrint = 173, TokenElse = 174, TokenBreak = 175, TokenContinue = 176, TokenEnd = 177,
  TokenFor = 178, TokenWhile = 179, TokenSwitch = 180, TokenCase = 181, TokenIn = 182,
  TokenDefault = 184, TokenDim = 187, TokenSizeof = 188, TokenReadonly = 189,
  TokenMutable = 190, TokenExtern = 191, TokenReturn = 192, TokenCommentOpen = 196,
  TokenCommentClose = 197, TokenPragma = 198, TokenBox = 199, TokenCtrl = 200,
  TokenNegctrl = 201, TokenInv = 202, TokenInput = 203, TokenOutput = 204,
  TokenDefcalgrammar = 205, TokenCal = 206, TokenDefcal = 207,
  TokenEmpty = 208,  // the empty word, also the kind of a NUL character
};

// The 35 delimiter characters: a delimiter's token kind is its index here (tab,
// carriage return, line feed, blank, then the printable ASCII characters other
// than letters, digits and "_").
inline constexpr char kQASMDelimiters[] = "\t\r\n !\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";

// Dialect bits of a keyword's mask, one per dialect.
inline constexpr uint64_t kQASM2Dialect = 1;
inline constexpr uint64_t kOpenQASM3Dialect = 2;

struct QASMKeyword {
  std::string_view text;  // compared byte for byte, case-sensitive
  QASMTokenKind kind;
  uint64_t dialects;      // kQASM2Dialect, kOpenQASM3Dialect or both
};

// The 170 keywords in their stored order. Where several words share a kind, the
// first one stored is the kind's text ("cx" before "cnot", "phase" before "p").
extern const std::array<QASMKeyword, 170> QASMKeywordTable;

// Words an OpenQASM 3 reader refuses as a name though no token kind above is
// theirs: keywords of its own lexer, and "im", which readers lex as the
// imaginary unit.
inline constexpr std::array<std::string_view, 3> kOpenQASM3ReservedNames = {"durationof", "void", "im"};

// The first keyword with exactly this text that belongs to the dialect, or nullptr
// when the word is an identifier there.
const QASMKeyword* FindQASMKeyword(std::string_view word, uint64_t dialect);

// Text of the first keyword of the kind in the dialect; empty when there is none.
std::string_view QASMKeywordText(int32_t kind, uint64_t dialect = kOpenQASM3Dialect);

}  // namespace zentrix
