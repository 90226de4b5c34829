// The let statement: a new name for a concatenation of qubit selections, or of
// Bit variable selections. The alias keeps pieces that name their targets by
// level and slot; nothing is copied.
#include <exception>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// The level and slot of the innermost qubit entry, or Bit variable, of the name.
bool FindTarget(const OpenQASM& reader, const std::string& name, bool qubits, IndexedName& piece, int64_t& size) {
  const std::optional<SymbolRef> at = qubits ? reader.LocateQubitEntry(name) : reader.LocateVariable(name, true);
  if (!at) return false;
  const QASMScope& scope = reader.scopes[at->level];
  piece = {name, static_cast<int32_t>(at->slot), static_cast<int64_t>(at->level), {}};
  size = qubits ? scope.qubitRegisters[at->slot].size : static_cast<int64_t>(scope.variables[at->slot]->elementCount);
  return true;
}

}  // namespace

bool OpenQASM::ExecuteLetStatement(QuantumCircuit& circuit, uint64_t scopeLevel) {
  QASMToken token;
  ReadNext(*this, token);
  if (token.kind != TokenIdentifier && token.kind != TokenE) return Fail(kIdentifierExpected, token.text.size());
  if (!ValidateNewIdentifier(token.text, true, scopeLevel != 0)) return Fail(errorCode, token.text.size());
  const std::string aliasName = token.text;
  ReadNext(*this, token);
  if (token.kind != TokenEquals) return Fail(kAssignmentOperatorExpected, token.text.size());
  ReadNext(*this, token);

  IndexedName piece;
  int64_t size = 0;
  bool qubitAlias = true;
  if (!FindTarget(*this, token.text, true, piece, size)) {
    qubitAlias = false;
    // Neither a qubit register nor a Bit variable.
    if (!FindTarget(*this, token.text, false, piece, size)) return Fail(kQuantumRegisterExpected, token.text.size());
  }
  std::vector<IndexedName> pieces;
  uint64_t total = 0;
  for (;;) {
    ReadNext(*this, token);
    if (token.kind == TokenLeftBracket) {
      const IndexOperand selected = ParseIndexOperand(&circuit, token, size);
      if (!selected.ok) return Fail(errorCode, token.text.size());
      if (selected.indices.empty()) return Fail(kNumberOutOfRange, token.text.size());
      piece.indices = selected.indices;
      ReadNext(*this, token);
    } else {
      for (int64_t k = 0; k < size; ++k) piece.indices.push_back(k);
    }
    // Index sets are taken as written: every position must lie inside the operand.
    for (int64_t position : piece.indices) {
      if (position < 0 || position >= size) return Fail(kNumberOutOfRange, token.text.size());
    }
    total += piece.indices.size();
    pieces.push_back(std::move(piece));
    piece = {};
    if (token.kind == TokenSemicolon) break;
    if (token.kind != TokenIncrement) return Fail(kConcatenationOrSemicolonExpected, token.text.size());
    ReadNext(*this, token);
    if (!FindTarget(*this, token.text, qubitAlias, piece, size)) {
      return Fail(qubitAlias ? kQuantumRegisterExpected : kBitRegisterOrCregExpected, token.text.size());
    }
  }
  if (total > kMaxProgramElements) return Fail(kNumberOutOfRange, token.text.size());

  QASMScope& scope = scopes[scopeLevel];
  if (qubitAlias) {
    QubitRegisterEntry entry;
    entry.name = aliasName;
    entry.size = static_cast<int64_t>(total);
    entry.isAlias = true;
    entry.aliasParts = std::move(pieces);
    scope.qubitRegisters.Add(std::move(entry));
    return true;
  }
  auto variable = std::make_unique<QASMVariable>();
  try {
    variable->Initialize(QASMDataType::Bit, aliasName, false, {static_cast<int64_t>(total)}, 0);
  } catch (const std::exception&) {
    return Fail(kInsufficientMemory, token.text.size());
  }
  variable->isAlias = true;
  variable->aliasParts = std::move(pieces);
  scope.variables.Add(std::move(variable));
  return true;
}

}  // namespace zentrix
