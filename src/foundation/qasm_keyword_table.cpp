/*
 * Holds the fixed table of QASM keywords with their token kinds and dialect masks, and answers two
 * questions about it: which keyword a word is in a dialect, and which text a kind is written as.
 * Word lookup goes through a hash map from each text to its rows, built on the first call; kind
 * lookup walks the table. Both return the first row in stored order whose mask shares a bit with
 * the asked dialect, so table order decides which synonym a writer emits.
 */
#include "foundation/qasm_keyword_table.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace zentrix {
namespace {

constexpr uint64_t Q2 = kQASM2Dialect;
constexpr uint64_t Q3 = kOpenQASM3Dialect;
// Both is 3, so it matches either dialect bit.
constexpr uint64_t Both = kQASM2Dialect | kOpenQASM3Dialect;

}  // namespace

// constinit fills the table at compile time, so it is ready for other static initialisers and for
// the lookup map. Several texts share a kind (cx and cnot, phase and p, cp and cphase, pi, PI and
// Pi, E and e, asin and arcsin), and the first stored text is the one writers get. The table also
// holds operator spellings and comment markers, and it ends with the empty word, which
// FindQASMKeyword finds in either dialect.
constinit const std::array<QASMKeyword, 170> QASMKeywordTable = {{
    // Gate and statement words.
    {"barrier", TokenBarrier, Both}, {"c3sqrtx", TokenC3sqrtx, Both}, {"c3x", TokenC3x, Both},
    {"c4x", TokenC4x, Both}, {"ccx", TokenCcx, Both}, {"ch", TokenCh, Both},
    {"cp", TokenCp, Both}, {"cphase", TokenCp, Both},
    {"crx", TokenCrx, Both}, {"cry", TokenCry, Both}, {"crz", TokenCrz, Both},
    {"cswap", TokenCswap, Both}, {"csx", TokenCsx, Both}, {"cu", TokenCu, Both},
    {"cu1", TokenCu1, Both}, {"cu3", TokenCu3, Both},
    {"cs", TokenCs, Both}, {"csdg", TokenCsdg, Both}, {"ct", TokenCt, Both},
    {"cx", TokenCx, Both}, {"cnot", TokenCx, Both}, {"CX", TokenCxUpper, Both},
    {"cy", TokenCy, Both}, {"cz", TokenCz, Both},
    {"ecr", TokenEcr, Both}, {"dcx", TokenDcx, Both}, {"gate", TokenGate, Both},
    {"h", TokenH, Both}, {"id", TokenId, Both}, {"if", TokenIf, Both},
    {"measure", TokenMeasure, Both}, {"opaque", TokenOpaque, Q2},
    {"phase", TokenPhase, Both}, {"p", TokenPhase, Both}, {"rc3x", TokenRc3x, Both},
    {"rccx", TokenRccx, Both}, {"reset", TokenReset, Both}, {"rx", TokenRx, Both},
    {"rxx", TokenRxx, Both}, {"ry", TokenRy, Both},
    {"rz", TokenRz, Both}, {"rv", TokenRv, Both}, {"ryy", TokenRyy, Both},
    {"rzx", TokenRzx, Both}, {"rzz", TokenRzz, Both}, {"s", TokenS, Both},
    {"sdg", TokenSdg, Both}, {"swap", TokenSwap, Both},
    {"sx", TokenSx, Both}, {"sxdg", TokenSxdg, Both}, {"t", TokenT, Both},
    {"tdg", TokenTdg, Both}, {"u", TokenU, Both}, {"U", TokenUUpper, Both},
    {"u0", TokenU0, Both}, {"u1", TokenU1, Both},
    {"u2", TokenU2, Both}, {"u3", TokenU3, Both}, {"x", TokenX, Both}, {"y", TokenY, Both},
    {"z", TokenZ, Both}, {"iswap", TokenIswap, Both}, {"delay", TokenDelay, Both},
    {"nop", TokenNop, Both},
    {"gphase", TokenGphase, Both}, {"r", TokenR, Both},
    // Program structure, constants and functions of both dialects.
    {"E", TokenE, Both}, {"e", TokenE, Both}, {"OPENQASM", TokenOpenQasm, Both},
    {"include", TokenInclude, Both}, {"qreg", TokenQreg, Both}, {"creg", TokenCreg, Both},
    {"pi", TokenPi, Both}, {"PI", TokenPi, Both},
    {"Pi", TokenPi, Both}, {"sin", TokenSin, Both}, {"cos", TokenCos, Both},
    {"tan", TokenTan, Both}, {"ln", TokenLn, Both}, {"exp", TokenExp, Both},
    {"sqrt", TokenSqrt, Both}, {"cbrt", TokenCbrt, Both},
    {"asin", TokenAsin, Both}, {"acos", TokenAcos, Both}, {"atan", TokenAtan, Both},
    {"arccos", TokenAcos, Both}, {"arcsin", TokenAsin, Both}, {"arctan", TokenAtan, Both},
    // OpenQASM 3 words ("pow" belongs to both dialects).
    {"ceiling", TokenCeiling, Q3}, {"floor", TokenFloor, Q3}, {"log", TokenLog, Q3},
    {"mod", TokenMod, Q3}, {"popcount", TokenPopcount, Q3}, {"rotr", TokenRotr, Q3},
    {"rotl", TokenRotl, Q3}, {"def", TokenDef, Q3},
    {"qubit", TokenQubit, Q3}, {"bit", TokenBit, Q3}, {"const", TokenConst, Q3},
    {"uint", TokenUint, Q3}, {"int", TokenInt, Q3}, {"float", TokenFloat, Q3},
    {"angle", TokenAngle, Q3}, {"complex", TokenComplex, Q3},
    {"bool", TokenBool, Q3}, {"tau", TokenTau, Q3}, {"euler", TokenEuler, Q3},
    {"array", TokenArray, Q3}, {"duration", TokenDuration, Q3}, {"stretch", TokenStretch, Q3},
    {"let", TokenLet, Q3}, {"real", TokenReal, Q3},
    {"imag", TokenImag, Q3}, {"pow", TokenPow, Both}, {"true", TokenTrue, Q3},
    {"false", TokenFalse, Q3}, {"++", TokenIncrement, Q3}, {"--", TokenDecrement, Q3},
    {"**", TokenPower, Q3}, {"||", TokenLogicalOr, Q3},
    {"&&", TokenLogicalAnd, Q3}, {"==", TokenEqual, Q3}, {"!=", TokenNotEqual, Q3},
    {"+=", TokenAddAssign, Q3}, {"-=", TokenSubtractAssign, Q3},
    {"*=", TokenMultiplyAssign, Q3}, {"/=", TokenDivideAssign, Q3}, {"&=", TokenAndAssign, Q3},
    {"|=", TokenOrAssign, Q3}, {"^=", TokenXorAssign, Q3}, {"<<=", TokenShiftLeftAssign, Q3},
    {">>=", TokenShiftRightAssign, Q3}, {"%=", TokenModuloAssign, Q3},
    {"**=", TokenPowerAssign, Q3}, {">=", TokenGreaterEqual, Q3}, {"<=", TokenLessEqual, Q3},
    {">>", TokenShiftRight, Q3}, {"<<", TokenShiftLeft, Q3}, {"<-", TokenLeftArrow, Q3},
    {"->", TokenRightArrow, Q3}, {"print", TokenPrint, Q3}, {"else", TokenElse, Q3},
    {"break", TokenBreak, Q3}, {"continue", TokenContinue, Q3},
    {"end", TokenEnd, Q3}, {"for", TokenFor, Q3}, {"while", TokenWhile, Q3},
    {"switch", TokenSwitch, Q3}, {"case", TokenCase, Q3}, {"in", TokenIn, Q3},
    {"default", TokenDefault, Q3}, {"dim", TokenDim, Q3},
    {"sizeof", TokenSizeof, Q3}, {"readonly", TokenReadonly, Q3},
    {"mutable", TokenMutable, Q3}, {"extern", TokenExtern, Q3}, {"return", TokenReturn, Q3},
    {"/*", TokenCommentOpen, Q3}, {"*/", TokenCommentClose, Q3}, {"pragma", TokenPragma, Q3},
    {"box", TokenBox, Q3}, {"ctrl", TokenCtrl, Q3}, {"negctrl", TokenNegctrl, Q3},
    {"inv", TokenInv, Q3}, {"input", TokenInput, Q3}, {"output", TokenOutput, Q3},
    {"defcalgrammar", TokenDefcalgrammar, Q3}, {"cal", TokenCal, Q3},
    {"defcal", TokenDefcal, Q3},
    // The empty word.
    {"", TokenEmpty, Both},
}};

const QASMKeyword* FindQASMKeyword(std::string_view word, uint64_t dialect) {
  // Every gate call looks its word up: the rows of each text, in stored order,
  // are found by one hash instead of a walk over the whole table.
  static const std::unordered_map<std::string_view, std::vector<const QASMKeyword*>> rowsByText = [] {
    // Built once, on the first call; the language runs a function-local static initialiser only
    // once, even when several threads call.
    std::unordered_map<std::string_view, std::vector<const QASMKeyword*>> rows;
    // The keys view the table's own literals, which last as long as the program, and each text's
    // rows are pushed in stored order.
    for (const QASMKeyword& keyword : QASMKeywordTable) rows[keyword.text].push_back(&keyword);
    return rows;
  }();
  const auto rows = rowsByText.find(word);
  // A text with no row is an identifier in every dialect.
  if (rows == rowsByText.end()) return nullptr;
  for (const QASMKeyword* keyword : rows->second) {
    // The dialect is a mask. opaque is stored for QASM 2 only, so asking with kOpenQASM3Dialect
    // gives 1 & 2 = 0, returns nullptr, and the word reads as a name there. A dialect of 0 never
    // matches.
    if ((keyword->dialects & dialect) != 0) return keyword;
  }
  return nullptr;
}

// Walks all 170 rows, since kinds are not indexed. TokenPhase gives "phase", and TokenOpaque with
// the default OpenQASM 3 dialect gives an empty view.
std::string_view QASMKeywordText(int32_t kind, uint64_t dialect) {
  auto entry = std::find_if(QASMKeywordTable.begin(), QASMKeywordTable.end(),
                            [&](const QASMKeyword& keyword) {
                              // A kind with no row, such as 44, also gives an empty view.
                              return keyword.kind == kind && (keyword.dialects & dialect) != 0;
                            });
  return entry == QASMKeywordTable.end() ? std::string_view() : entry->text;
}

}  // namespace zentrix
