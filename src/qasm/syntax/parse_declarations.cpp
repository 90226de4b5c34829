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
    // Where a size could still have come, the report names both.
    const TypeNode& type = *declaration.type;
    const bool sizable = type.kind != TypeKind::Bool && type.kind != TypeKind::Array &&
                         type.kind != TypeKind::Duration && type.kind != TypeKind::Stretch;
    Fail(sizable && !type.designator && !type.element ? kIdentifierOrLeftSquareBracketExpected : kIdentifierExpected);
  }
  declaration.name = ExpectName(kIdentifierExpected);
  // The name is followed by its initial value or the end of the statement.
  if (!At(TokenKind::Equals) && !At(TokenKind::Semicolon)) Fail(kIdentifierOrLeftSquareBracketExpected);
  const TypeKind kind = declaration.type->kind;
  // A stretch takes the length its constraints leave: it is given no value.
  if (kind == TypeKind::Stretch && At(TokenKind::Equals)) Fail(kSemicolonExpected);
  if (Accept(TokenKind::Equals)) {
    declaration.initializer = kind == TypeKind::Duration ? ParseDuration() : ParseAssignedValue();
  }
  Expect(TokenKind::Semicolon, kSemicolonExpected);
  if (kind == TypeKind::Duration) RequireDuration(declaration.initializer);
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
  // The end of input here is reported as the missing semicolon.
  if (!At(TokenKind::Semicolon)) FailAt(kSemicolonExpected, Peek().span);
  Advance();
  declaration.type = std::move(type);
  return MakeStatement(start, std::move(declaration));
}

}  // namespace zentrix::qasm_syntax
