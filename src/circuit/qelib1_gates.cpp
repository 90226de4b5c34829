#include "circuit/qelib1_gates.hpp"

#include "gates/composite_gates.hpp"
#include "gates/gate_kinds.hpp"
#include "foundation/qasm_keyword_table.hpp"

namespace zentrix {

bool IsQelib1GateName(std::string_view name) {
  for (const GateKind& row : GateKinds) {
    if (row.qelib1 && row.qasm_name == name) return true;
  }
  // The composite gates are qelib1.inc's gates this library builds by synthesis.
  return FindCompositeGate(name) != nullptr;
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
