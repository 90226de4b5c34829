#include "foundation/qelib1_gates.hpp"

#include <algorithm>
#include <array>

#include "foundation/qasm_keyword_table.hpp"

namespace zentrix {

namespace {

constexpr std::array<std::string_view, 42> kQelib1GateNames = {
    "u3",  "u2",  "u1",  "cx", "id",  "u0",  "u",    "p",   "x",   "y",    "z",    "h",   "s",       "sdg",
    "t",   "tdg", "rx",  "ry", "rz",  "sx",  "sxdg", "cz",  "cy",  "swap", "ch",   "ccx", "cswap",   "crx",
    "cry", "crz", "cu1", "cp", "cu3", "csx", "cu",   "rxx", "rzz", "rccx", "rc3x", "c3x", "c3sqrtx", "c4x"};

}  // namespace

bool IsQelib1GateName(std::string_view name) {
  return std::find(kQelib1GateNames.begin(), kQelib1GateNames.end(), name) != kQelib1GateNames.end();
}

bool IsQasm2FreeGateWord(std::string_view word) {
  const QASMKeyword* keyword = FindQASMKeyword(word, kQASM2Dialect);
  if (keyword == nullptr || IsQelib1GateName(word)) return false;
  // Gate words run from barrier to r; the statement words among them are OpenQASM 2's own.
  switch (keyword->kind) {
    case TokenBarrier:
    case TokenReset:
    case TokenIf:
    case TokenMeasure:
    case TokenOpaque:
    case TokenUUpper:
    case TokenCxUpper:
      return false;
    default:
      return keyword->kind >= TokenBarrier && keyword->kind <= TokenR;
  }
}

}  // namespace zentrix
