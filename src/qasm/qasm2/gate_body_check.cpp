// The checks of a gate body made where the definition stands: each statement
// names a gate word or another declared gate, and each operand a formal
// qubit, a bit of a declared register or a qubit of the circuit.
#include "circuit/quantum_circuit.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2/gate_word_application.hpp"
#include "qasm/qasm2/tree_walker.hpp"

namespace zentrix::qasm2_import {

namespace syntax = qasm_syntax;
using qasm_execution::Fail;

namespace {

// A word a body may call: a gate word of OpenQASM 2, or a gate word of
// OpenQASM 3 that OpenQASM 2 reserves (nop, gphase), refused where it is called.
bool IsGateWord(std::string_view word) {
  if (FindGateWord(word) != nullptr) return true;
  const GateWord* other = zentrix::FindGateWord(word, kWordInOpenQASM3);
  return other != nullptr && other->route != GateRoute::UserGate && FindQASMKeyword(word, kQASM2Dialect) != nullptr;
}

bool IsFormal(const syntax::GateDefinition& gate, std::string_view name) {
  for (const syntax::Name& qubit : gate.qubits) {
    if (qubit.text == name) return true;
  }
  return false;
}

}  // namespace

Failure TreeWalker::CheckBodyOperand(const syntax::GateDefinition& gate, const syntax::Expression& operand) const {
  if (const auto* name = operand.As<syntax::Identifier>()) {
    if (IsFormal(gate, name->name)) return std::nullopt;
    if (declarations_.FindQuantum(name->name) == nullptr) return Fail(qasm_code::kIdentifierExpected, After(operand.span));
    // A register needs its index; the report stands after the token read in its place.
    syntax::SourceSpan next = After(operand.span);
    next.column += 1;
    return Fail(qasm_code::kLeftSquareBracketExpected, next);
  }
  if (const auto* indexed = operand.As<syntax::IndexExpression>()) {
    const auto* name = indexed->target->As<syntax::Identifier>();
    const RegisterEntry* reg = name != nullptr ? declarations_.FindQuantum(name->name) : nullptr;
    if (reg == nullptr) return Fail(qasm_code::kIdentifierExpected, After(indexed->target->span));
    const std::optional<int64_t> index = indexed->indices.size() == 1 ? IndexValue(*indexed->indices[0]) : std::nullopt;
    if (!index) return Fail(qasm_code::kNonNegativeIntegerExpected, After(indexed->indices[0]->span));
    if (*index >= reg->size) return Fail(qasm_code::kNumberOutOfRange, After(indexed->indices[0]->span));
    return std::nullopt;
  }
  const std::optional<int64_t> qubit = IndexValue(operand);
  if (!qubit) return Fail(qasm_code::kIdentifierExpected, After(operand.span));
  if (static_cast<uint64_t>(*qubit) >= circuit_.num_qubits) return Fail(qasm_code::kNumberOutOfRange, After(operand.span));
  return std::nullopt;
}

Failure TreeWalker::CheckBody(const syntax::GateDefinition& gate) {
  for (const syntax::StatementPtr& statement : gate.body.statements) {
    const std::vector<syntax::ExpressionPtr>* operands = nullptr;
    if (const auto* held = statement->As<syntax::ExpressionStatement>()) return HeldFault(*held);
    if (const auto* call = statement->As<syntax::GateCall>()) {
      const DeclaredGate* callee = declarations_.FindGate(call->name.text);
      const bool other_gate = callee != nullptr && callee->definition != &gate;
      if (!IsGateWord(call->name.text) && !other_gate) return Fail(qasm_code::kInvalidInstruction, After(call->name.span));
      operands = &call->operands;
    } else if (const auto* barrier = statement->As<syntax::BarrierStatement>()) {
      operands = &barrier->operands;
    }
    if (operands == nullptr) continue;
    for (const syntax::ExpressionPtr& operand : *operands) {
      if (Failure failure = CheckBodyOperand(gate, *operand)) return failure;
    }
  }
  return std::nullopt;
}

}  // namespace zentrix::qasm2_import
