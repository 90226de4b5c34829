// Declarations of qubits and classical values, old and new forms.
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/parser_core.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

// [const | input | output] type name [= value];
BuiltStatement Parser::ParseDeclaration(const SourceSpan& start, DeclarationModifier modifier) {
  Declaration declaration;
  declaration.modifier = modifier;
  declaration.type = ParseType();
  if (!At(TokenKind::Identifier)) {
    // A bit or qubit register with neither size nor name is the error readers have always named.
    const TypeNode& type = *declaration.type;
    const bool bare = (type.kind == TypeKind::Qubit || type.kind == TypeKind::Bit) && !type.designator;
    Fail(bare ? kIdentifierOrLeftSquareBracketExpected : kIdentifierExpected);
  }
  declaration.name = ExpectName(kIdentifierExpected);
  if (Accept(TokenKind::Equals)) declaration.initializer = ParseExpression();
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  return MakeStatement(start, std::move(declaration));
}

// qreg name[size]; creg name[size]; the size may be left out (one).
BuiltStatement Parser::ParseOldStyleRegister(const SourceSpan& start, TypeKind kind) {
  Declaration declaration;
  auto type = std::make_unique<TypeNode>();
  type->kind = kind;
  type->span = start;
  declaration.name = ExpectName(kIdentifierExpected);
  if (At(TokenKind::LeftBracket)) {
    type->designator = ParseDesignator();
  } else if (!At(TokenKind::Semicolon)) {
    Fail(kLeftSquareBracketOrSemicolonExpected);
  }
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  declaration.type = std::move(type);
  return MakeStatement(start, std::move(declaration));
}

}  // namespace zentrix::qasm_syntax
