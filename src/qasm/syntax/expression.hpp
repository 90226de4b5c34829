// Expression nodes. A tree is built once by the parser and only read after:
// children are held as unique_ptr to const nodes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qasm/syntax/operators.hpp"
#include "qasm/syntax/source_span.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"
#include "qasm/values/classical_value.hpp"

namespace zentrix::qasm_syntax {

struct Expression;
struct TypeNode;
using ExpressionPtr = std::unique_ptr<const Expression>;
using TypePtr = std::unique_ptr<const TypeNode>;

// An integer literal's digits without "_" and without its base prefix.
struct IntegerLiteral {
  std::string digits;
  uint8_t base = 10;  // 2, 8, 10 or 16
  // The value read once by the parser when it is an int, so that a loop
  // neither reads the digits nor makes the value on every pass; empty: read
  // from the digits.
  std::optional<qasm::ClassicalValue> int_value = std::nullopt;
};
struct FloatLiteral {
  double value = 0;
};
struct ImaginaryLiteral {
  double value = 0;  // the factor of i
};
struct BoolLiteral {
  bool value = false;
};
struct BitStringLiteral {
  std::string bits;  // '0' and '1' only, most significant first
};
struct StringLiteral {
  std::string text;
};
enum class TimeUnit : uint8_t { Dt, Ns, Us, Ms, S };
struct TimingLiteral {
  double value = 0;
  TimeUnit unit = TimeUnit::Ns;
};
struct Identifier {
  std::string name;
  // Dense within its tree, from 1 (0: none), so that a table indexed by it
  // can hold what the name binds to without touching the shared tree.
  uint32_t id = 0;
};
struct HardwareQubit {
  uint64_t index = 0;  // $index
};
struct UnaryExpression {
  UnaryOperator op;
  ExpressionPtr operand;
};
struct BinaryExpression {
  BinaryOperator op;
  ExpressionPtr left;
  ExpressionPtr right;
};
// start:end or start:step:end; any bound may be left open (null).
struct RangeExpression {
  ExpressionPtr start;
  ExpressionPtr step;
  ExpressionPtr end;
};
// Elements between braces: an array literal, or a set of indices or values,
// by where it stands.
struct BraceList {
  std::vector<ExpressionPtr> elements;
};
// target[i, j, ...]: one bracket; each index is an expression, a range or a set.
// a[i][j] is an index of an index.
struct IndexExpression {
  ExpressionPtr target;
  std::vector<ExpressionPtr> indices;
};
// name(arguments): a subroutine, an extern or a built-in function; the
// expression's span is the name's.
struct CallExpression {
  std::string name;
  std::vector<ExpressionPtr> arguments;
  // Where a built-in function given an argument too many had its ")" due: the
  // comma after the arguments it takes.
  SourceSpan surplus_comma;
};
// type(operand), such as int[8](x).
struct CastExpression {
  TypePtr type;
  ExpressionPtr operand;
};
// measure operand, where a value is read.
struct MeasureExpression {
  ExpressionPtr operand;
};
// The right-hand side of an assignment that does not parse. The statement
// reports it when it runs, as any other failure of its value: statements
// before it have run by then, and a target that selects nothing never reads
// it. `failure` holds kInvalidInstruction where the text gave no code of its
// own (a token that begins no operand).
struct UnreadableExpression {
  SyntaxDiagnostic failure;
  bool code_of_its_own = true;
};

struct Expression {
  using Node = std::variant<IntegerLiteral, FloatLiteral, ImaginaryLiteral, BoolLiteral, BitStringLiteral,
                            StringLiteral, TimingLiteral, Identifier, HardwareQubit, UnaryExpression,
                            BinaryExpression, RangeExpression, BraceList, IndexExpression, CallExpression,
                            CastExpression, MeasureExpression, UnreadableExpression>;
  // The expression's first token; for unary, binary and index expressions
  // the operator's own token ("-", "+", "["), where their errors are named.
  SourceSpan span;
  Node node;

  template <class T>
  const T* As() const {
    return std::get_if<T>(&node);
  }
};

template <class T>
ExpressionPtr MakeExpression(SourceSpan span, T node) {
  return std::make_unique<const Expression>(Expression{span, Expression::Node(std::move(node))});
}

}  // namespace zentrix::qasm_syntax
