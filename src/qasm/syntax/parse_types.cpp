// Types: scalars with their designators, complex, qubit and array types; durations.
#include <utility>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/duration_rules.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/row_lookup.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

namespace {

// When takes_designator is set, a "[" right after the keyword is read as the type's size, or, for
// complex, as its element type.
struct TypeRow {
  TokenKind token;
  TypeKind kind;
  bool takes_designator;
};
// bool, duration and stretch take no designator, so after them any "[" is left for the caller to
// read.
constexpr TypeRow kScalarTypes[] = {
    {TokenKind::Bit, TypeKind::Bit, true},         {TokenKind::Int, TypeKind::Int, true},
    {TokenKind::Uint, TypeKind::Uint, true},       {TokenKind::Float, TypeKind::Float, true},
    {TokenKind::Angle, TypeKind::Angle, true},     {TokenKind::Complex, TypeKind::Complex, true},
    {TokenKind::Bool, TypeKind::Bool, false},      {TokenKind::Duration, TypeKind::Duration, false},
    {TokenKind::Stretch, TypeKind::Stretch, false},
};

}  // namespace

// qubit and array have no row here, so this is false for them. ParseArrayType relies on that to
// require a scalar element type.
bool Parser::AtScalarType(size_t ahead) const { return FindRow(kScalarTypes, Peek(ahead).kind) != nullptr; }

ExpressionPtr Parser::ParseDesignator() {
  Expect(TokenKind::LeftBracket, kLeftSquareBracketExpected);
  // Empty brackets, as in "int[]", are refused before any expression is read.
  if (At(TokenKind::RightBracket)) Fail(kNonNegativeIntegerExpected);
  ExpressionPtr designator = ParseExpression();
  Expect(TokenKind::RightBracket, kRightSquareBracketExpected);
  return designator;
}

ExpressionPtr Parser::ParseDuration() {
  // The outer flag is saved and restored, so a duration read inside another duration leaves the
  // flag set for the rest of the outer one.
  const bool outer = std::exchange(in_timing_, true);
  ExpressionPtr duration = ParseExpression();
  in_timing_ = outer;
  return duration;
}

ExpressionPtr Parser::ParseDurationDesignator() {
  Expect(TokenKind::LeftBracket, kLeftSquareBracketExpected);
  ExpressionPtr duration = ParseDuration();
  Expect(TokenKind::RightBracket, kRightSquareBracketExpected);
  return duration;
}

void Parser::RequireDuration(const ExpressionPtr& duration) const {
  if (!duration) return;
  // FindNonDuration yields the span of the first part that is not a duration. The failure is
  // reported there rather than at the current token.
  if (const std::optional<SourceSpan> fault = FindNonDuration(*duration)) FailAt(kInvalidDataType, *fault);
}

TypePtr Parser::ParseType() {
  auto type = std::make_unique<TypeNode>();
  // The span is taken before any token is read. The array branches build and return their own node
  // instead of this one.
  type->span = Peek().span;
  if (At(TokenKind::Array)) return ParseArrayType(ArrayAccess::Value);
  if (At(TokenKind::Readonly) || At(TokenKind::Mutable)) {
    // "readonly array[...]" and "mutable array[...]" record their access. A plain "array[...]"
    // gets Value.
    const ArrayAccess access = Advance().kind == TokenKind::Readonly ? ArrayAccess::Readonly : ArrayAccess::Mutable;
    if (!At(TokenKind::Array)) Fail(kArrayExpected);
    return ParseArrayType(access);
  }
  if (At(TokenKind::Qubit)) {
    Advance();
    type->kind = TypeKind::Qubit;
    if (At(TokenKind::LeftBracket)) type->designator = ParseDesignator();
    return type;
  }
  const TypeRow* row = FindRow(kScalarTypes, Peek().kind);
  if (row == nullptr) Fail(kMissingDataType);
  Advance();
  type->kind = row->kind;
  // For example, "int" returns with no designator, and "int[32]" reads 32 as its designator.
  if (!row->takes_designator || !At(TokenKind::LeftBracket)) return type;
  // complex's brackets hold a float type, not a size, as in "complex[float[64]]".
  if (row->kind == TypeKind::Complex) {
    Advance();
    if (!At(TokenKind::Float)) Fail(kFloatKeywordExpected);
    type->element = ParseType();
    // complex[float] or complex[float[n]]: after a bare float either bracket may come.
    if (!type->element->designator && !At(TokenKind::RightBracket)) Fail(kLeftOrRightSquareBracketExpected);
    Expect(TokenKind::RightBracket, kRightSquareBracketExpected);
    return type;
  }
  type->designator = ParseDesignator();
  return type;
}

// array[element, d1, d2] or, for a subroutine parameter, array[element, #dim = n].
TypePtr Parser::ParseArrayType(ArrayAccess access) {
  auto type = std::make_unique<TypeNode>();
  type->span = Expect(TokenKind::Array, kArrayExpected).span;
  type->kind = TypeKind::Array;
  type->access = access;
  Expect(TokenKind::LeftBracket, kLeftSquareBracketExpected);
  // The element must be a scalar type, so "array[qubit, 2]" and "array[array[...], 2]" fail here.
  if (!AtScalarType()) Fail(kInvalidDataType);
  type->element = ParseType();
  // At least one dimension or a #dim is required, so "array[int]" fails.
  if (!At(TokenKind::Comma)) Fail(kCommaExpected);
  while (Accept(TokenKind::Comma)) {
    // A trailing comma before "]" (array[int, 4, 3,]) ends the list, as the grammar allows.
    if (At(TokenKind::RightBracket) && !type->dimensions.empty()) break;
    // "# dim" reads as "#dim"; "#" and anything else is not it.
    const bool spacedDim = At(TokenKind::Hash) && Peek(1).kind == TokenKind::Identifier && Peek(1).text == "dim";
    // Only an array a subroutine takes by reference leaves its sizes to its argument:
    // elsewhere "#" begins no size.
    if ((At(TokenKind::Hash) || At(TokenKind::HashDim)) && !in_parameter_type_) Fail(kArithmeticExpressionError);
    // A "#" that is not followed by the word dim fails here.
    if (At(TokenKind::Hash) && !spacedDim) Fail(kDimExpected);
    if (spacedDim) Advance();
    // After #dim, "=" and the count must follow. The break makes #dim the last entry, so only "]"
    // may come after it.
    if (Accept(TokenKind::HashDim) || (spacedDim && Accept(TokenKind::Identifier))) {
      Expect(TokenKind::Equals, kAssignmentOperatorExpected);
      type->dim_count = ParseExpression();
      break;
    }
    type->dimensions.push_back(ParseExpression());
    // Dimensions are parted by commas.
    if (!At(TokenKind::Comma) && !At(TokenKind::RightBracket)) Fail(kCommaExpected);
  }
  Expect(TokenKind::RightBracket, kRightSquareBracketExpected);
  return type;
}

}  // namespace zentrix::qasm_syntax
