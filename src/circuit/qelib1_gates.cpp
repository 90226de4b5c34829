#include "circuit/qelib1_gates.hpp"

#include <algorithm>
#include <array>

#include "gates/gate_kinds.hpp"
#include "foundation/qasm_keyword_table.hpp"

namespace zentrix {

namespace {

// Words qelib1.inc defines for gates this library builds by synthesis rather than
// as a kind of its own; every other qelib1.inc gate is a row of the gate table.
constexpr std::array<std::string_view, 5> kQelib1CompositeWords = {"rccx", "rc3x", "c3x", "c3sqrtx", "c4x"};

}  // namespace

bool IsQelib1GateName(std::string_view name) {
  for (const GateKind& row : GateKinds) {
    if (row.qelib1 && row.qasm_name == name) return true;
  }
  return std::find(kQelib1CompositeWords.begin(), kQelib1CompositeWords.end(), name) != kQelib1CompositeWords.end();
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
