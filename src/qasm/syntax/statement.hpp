// Statement nodes. Like expressions, they are only read after parsing.
//
// A reader walks SyntaxTree::statements in order and visits each node's
// variant with one execute routine per node type; a Block is a scope of its
// own, an untaken branch is simply not visited, and a loop walks its body's
// nodes again. The tokens of included files are already in place, after
// their include statement.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qasm/syntax/expression.hpp"
#include "qasm/syntax/type_node.hpp"

namespace zentrix::qasm_syntax {

struct Statement;
using StatementPtr = std::unique_ptr<const Statement>;

// A name as written, with its own span.
struct Name {
  std::string text;
  SourceSpan span;
};

// Statements between braces, or the single statement of a branch or loop
// body (braced false); either way it is a scope of its own.
struct Block {
  std::vector<StatementPtr> statements;
  SourceSpan span;  // "{" or the single statement's first token
  bool braced = false;

  Block() = default;
  Block(Block&&) = default;
  Block& operator=(Block&&) = default;
  ~Block();
};

struct VersionStatement {
  std::string version;  // "3", "3.0", "2.0" as written
};
// The included file's statements follow it in the same list.
struct IncludeStatement {
  std::string path;
  bool built_in = false;  // the standard gates: nothing was read
};
enum class DeclarationModifier : uint8_t { None, Const, Input, Output };
// qubit[n] q; qreg q[n]; int[8] x = 1; const float c = 2; input bit[2] b; creg c[2];
struct Declaration {
  DeclarationModifier modifier = DeclarationModifier::None;
  TypePtr type;
  Name name;
  ExpressionPtr initializer;  // null when absent
};
// let name = value;
struct AliasStatement {
  Name name;
  ExpressionPtr value;
};
// target = value; target op= value; the value may be a measure expression.
struct AssignmentStatement {
  ExpressionPtr target;
  AssignmentOperator op;
  ExpressionPtr value;
};
// An expression standing as a statement, such as a subroutine call f(x);
struct ExpressionStatement {
  ExpressionPtr expression;
};
enum class ModifierKind : uint8_t { Inv, Pow, Ctrl, Negctrl };
struct GateModifier {
  ModifierKind kind;
  SourceSpan span;
  ExpressionPtr argument;  // pow(k), ctrl(n), negctrl(n); null when absent
};
// modifiers @ name(parameters)[duration] operands; gphase(θ) is a call
// named "gphase" with no operands.
struct GateCall {
  std::vector<GateModifier> modifiers;
  Name name;
  std::vector<ExpressionPtr> parameters;
  bool parenthesized = false;  // "()" written, even when empty
  ExpressionPtr duration;      // null when absent
  std::vector<ExpressionPtr> operands;
};
// measure q -> c; or measure q; (target null)
struct MeasureStatement {
  ExpressionPtr operand;
  ExpressionPtr target;
};
struct ResetStatement {
  ExpressionPtr operand;
};
struct BarrierStatement {
  std::vector<ExpressionPtr> operands;  // empty: every qubit
};
struct GateDefinition {
  Name name;
  std::vector<Name> parameters;
  bool parenthesized = false;
  std::vector<Name> qubits;
  Block body;
  bool opaque = false;  // OpenQASM 2 "opaque": no body
};
// A parameter of a subroutine or extern: its type (qubit, qubit[n], a
// classical type or an array reference) and name (empty for extern).
struct Parameter {
  TypePtr type;
  Name name;
};
// name(parameters) -> type, of a subroutine or an extern.
struct Signature {
  Name name;
  std::vector<Parameter> parameters;
  TypePtr return_type;  // null for none
};
struct SubroutineDefinition {
  Signature signature;
  Block body;
};
struct ExternDeclaration {
  Signature signature;
};
struct IfStatement {
  ExpressionPtr condition;
  Block then_body;
  std::optional<Block> else_body;
};
// for type name in iterable body; the iterable is a range, a brace list or an
// expression naming an array or register.
struct ForStatement {
  TypePtr variable_type;
  Name variable;
  ExpressionPtr iterable;
  Block body;
};
struct WhileStatement {
  ExpressionPtr condition;
  Block body;
};
// One case of a switch: its values, or none for default.
struct SwitchCase {
  std::vector<ExpressionPtr> values;
  bool is_default = false;
  SourceSpan span;
  Block body;
};
struct SwitchStatement {
  ExpressionPtr subject;
  std::vector<SwitchCase> cases;
};
enum class JumpKind : uint8_t { Break, Continue, End };
struct JumpStatement {
  JumpKind kind;
};
struct ReturnStatement {
  ExpressionPtr value;  // null for a bare return
};
struct BoxStatement {
  ExpressionPtr duration;  // null when absent
  Block body;
};
struct PrintStatement {
  std::vector<ExpressionPtr> arguments;
};
struct PragmaStatement {
  std::string text;
};
// A braced block standing alone as a statement.
struct BlockStatement {
  Block block;
};
// Forms the reader passes over or refuses as unsupported: delay and
// calibration (cal, defcal, defcalgrammar). A delay[duration] keeps its
// duration and operands, so that their types are checked like any other
// expression's; the other forms keep only their kind and position.
// Declarations of duration and stretch are Declarations.
enum class PassedOverKind : uint8_t { Delay, Cal, Defcal, Defcalgrammar };
struct PassedOverStatement {
  PassedOverKind kind;
  ExpressionPtr duration;                // delay[duration]; null otherwise
  std::vector<ExpressionPtr> operands;  // a delay's qubits; empty: every qubit
};

// "@word rest" lines before a statement.
struct Annotation {
  std::string text;
  SourceSpan span;
};

struct Statement {
  using Node = std::variant<VersionStatement, IncludeStatement, Declaration, AliasStatement, AssignmentStatement,
                            ExpressionStatement, GateCall, MeasureStatement, ResetStatement, BarrierStatement,
                            GateDefinition, SubroutineDefinition, ExternDeclaration, IfStatement, ForStatement,
                            WhileStatement, SwitchStatement, JumpStatement, ReturnStatement, BoxStatement,
                            PrintStatement, PragmaStatement, BlockStatement, PassedOverStatement>;
  SourceSpan span;  // the statement's first token
  std::vector<Annotation> annotations;
  Node node;
  // OpenQASM 2: the point after the statement's last token, where its reports
  // name a fault found in running it (qasm2_report_place.hpp).
  SourceSpan end;

  template <class T>
  const T* As() const {
    return std::get_if<T>(&node);
  }
};

// A program: its statements in source order, includes expanded.
// An else-if chain holds each arm in the else body of the one before: the
// arms are taken apart one at a time, so that a chain of any length is freed
// without a recursion as deep as the chain.
inline Block::~Block() {
  std::vector<StatementPtr> pending = std::move(statements);
  while (!pending.empty()) {
    StatementPtr statement = std::move(pending.back());
    pending.pop_back();
    // Statements are made mutable and held as const: taking their arms apart is safe.
    auto* branch = std::get_if<IfStatement>(&const_cast<Statement*>(statement.get())->node);
    if (branch == nullptr || !branch->else_body) continue;
    for (StatementPtr& arm : branch->else_body->statements) pending.push_back(std::move(arm));
    branch->else_body->statements.clear();
  }
}

struct SyntaxTree {
  SourceFiles files;
  std::vector<StatementPtr> statements;
  SourceSpan main_source_end;  // where the main source ends
  uint32_t identifier_count = 0;  // the ids of names in expressions run from 1 to this
  uint64_t held_bytes = 0;  // what the tree holds, counted from its tokens (kTreeBytesPerToken each)
};

}  // namespace zentrix::qasm_syntax
