// Definitions: gates, subroutines and externs.
#include <utility>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

// gate name(p1, p2) q1, q2 { body }; opaque name(p) q;
BuiltStatement Parser::ParseGateDefinition(const SourceSpan& start, bool opaque) {
  GateDefinition definition;
  definition.opaque = opaque;
  definition.name = ExpectName(kIdentifierExpected);
  if (Accept(TokenKind::LeftParen)) {
    definition.parenthesized = true;
    while (!Accept(TokenKind::RightParen)) {
      definition.parameters.push_back(ExpectName(kParameterExpected));
      if (!At(TokenKind::RightParen)) Expect(TokenKind::Comma, kRightParenthesisExpected);
    }
  }
  // Commas between the qubit names have always been optional here.
  while (At(TokenKind::Identifier)) {
    definition.qubits.push_back(ExpectName(kParameterExpected));
    Accept(TokenKind::Comma);
  }
  // A gate acts on at least one qubit.
  if (definition.qubits.empty()) Fail(kLeftParenthesisExpected);
  if (opaque) {
    Expect(TokenKind::Semicolon, kSemicolonExpected);
  } else {
    if (!At(TokenKind::LeftBrace)) Fail(kParameterExpected);
    const bool outer = std::exchange(in_gate_body_, true);
    definition.body = ParseBracedBlock();
    in_gate_body_ = outer;
  }
  return MakeStatement(start, std::move(definition));
}

// Parameters up to and with the closing parenthesis: types, each followed by
// a name when named (subroutines) and by an optional one otherwise (externs).
std::vector<Parameter> Parser::ParseParameters(bool named) {
  std::vector<Parameter> parameters;
  while (!Accept(TokenKind::RightParen)) {
    Parameter parameter;
    if (At(TokenKind::Qreg) || At(TokenKind::Creg)) {
      // The old register words: creg[n] in an extern, creg c[n] in a definition.
      auto type = std::make_unique<TypeNode>();
      type->span = Peek().span;
      type->kind = Advance().kind == TokenKind::Qreg ? TypeKind::Qreg : TypeKind::Creg;
      if (At(TokenKind::LeftBracket)) type->designator = ParseDesignator();
      if (named || At(TokenKind::Identifier)) parameter.name = ExpectName(kIdentifierExpected);
      if (!type->designator && At(TokenKind::LeftBracket)) type->designator = ParseDesignator();
      parameter.type = std::move(type);
    } else {
      const bool typed = At(TokenKind::Qubit) || AtScalarType() || At(TokenKind::Array) ||
                         At(TokenKind::Readonly) || At(TokenKind::Mutable);
      if (!typed) Fail(kInvalidDataType);
      const bool outer = std::exchange(in_parameter_type_, true);
      parameter.type = ParseType();
      in_parameter_type_ = outer;
      if (named || At(TokenKind::Identifier)) parameter.name = ExpectName(kIdentifierExpected);
    }
    parameters.push_back(std::move(parameter));
    if (!At(TokenKind::RightParen)) Expect(TokenKind::Comma, kRightParenthesisExpected);
  }
  return parameters;
}

// name(parameters) [-> type]
Signature Parser::ParseSignature(bool named) {
  Signature signature;
  signature.name = ExpectName(kIdentifierExpected);
  Expect(TokenKind::LeftParen, kLeftParenthesisExpected);
  signature.parameters = ParseParameters(named);
  if (Accept(TokenKind::Arrow)) {
    signature.return_type = ParseType();
    // A subroutine returns a classical value: qubits are passed, never made.
    const TypeKind kind = signature.return_type->kind;
    if (kind == TypeKind::Qubit || kind == TypeKind::Qreg) FailAt(kInvalidDataType, signature.return_type->span);
  }
  return signature;
}

// def name(parameters) [-> type] { body }
BuiltStatement Parser::ParseSubroutineDefinition(const SourceSpan& start) {
  SubroutineDefinition definition;
  definition.signature = ParseSignature(true);
  definition.body = ParseBracedBlock();
  return MakeStatement(start, std::move(definition));
}

// extern name(types) [-> type];
BuiltStatement Parser::ParseExtern(const SourceSpan& start) {
  ExternDeclaration declaration{ParseSignature(false)};
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, std::move(declaration));
}

}  // namespace zentrix::qasm_syntax
