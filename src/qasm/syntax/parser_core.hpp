// The parser's cursor over the token vector and its parse functions, one
// file per group of forms. Internal to the parser files.
#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "qasm/syntax/parser.hpp"

namespace zentrix::qasm_syntax {

// What follows a name at the start of a statement, before it is known to be
// a gate call, an assignment target or a call: name(arguments)[...][...].
struct NameHead {
  Name name;
  bool parenthesized = false;
  std::vector<ExpressionPtr> arguments;
  SourceSpan surplus_comma;  // as CallExpression's
  struct Brackets {
    SourceSpan span;
    std::vector<ExpressionPtr> items;
  };
  std::vector<Brackets> brackets;
};

// A statement still open to its annotations; stored as a StatementPtr.
using BuiltStatement = std::unique_ptr<Statement>;

// Thrown by Parser::Fail and caught only by the parse entry points, which turn
// it into the diagnostic they return.
struct SyntaxFailure {
  SyntaxDiagnostic diagnostic;
};

class Parser {
 public:
  Parser(const std::vector<SyntaxToken>& tokens, Dialect dialect) : tokens_(tokens), dialect_(dialect) {}
  // OpenQASM 2 gate parameters on their own: expressions read as that language's
  // (operators, signs, functions and constants), with the names they may use
  // besides the constants (unset: any name).
  Parser(const std::vector<SyntaxToken>& tokens, std::optional<std::vector<std::string>> names_in_scope)
      : tokens_(tokens),
        dialect_(Dialect::OpenQasm2),
        qasm2_parameters_(true),
        qasm2_names_in_scope_(std::move(names_in_scope)) {}
  // An OpenQASM 2 program's includes whose files could not be read, each
  // refused when its statement is read.
  Parser(const TokenStream& stream, Dialect dialect) : Parser(stream.tokens, dialect) {
    unread_includes_ = &stream.unread_includes;
    qasm2_parameters_ = dialect == Dialect::OpenQasm2;
    if (dialect == Dialect::OpenQasm2) FindQasm2Registers();
  }

  std::vector<StatementPtr> ParseProgram();
  // Asked every kInterruptPollStatements statements while the program is read.
  void SetInterruptCheck(const std::function<bool()>* interrupt_check) { interrupt_check_ = interrupt_check; }
  ExpressionPtr ParseWholeExpression();

  // ---- Cursor.
  const SyntaxToken& Peek(size_t ahead = 0) const;
  bool At(TokenKind kind, size_t ahead = 0) const { return Peek(ahead).kind == kind; }
  const SyntaxToken& Advance();
  // Consumes the token when it has the kind.
  bool Accept(TokenKind kind);
  // Consumes a token of the kind, or fails with code at the current token.
  const SyntaxToken& Expect(TokenKind kind, int32_t code);
  Name ExpectName(int32_t code);
  [[noreturn]] void Fail(int32_t code) const;
  [[noreturn]] void FailAt(int32_t code, const SourceSpan& span) const;
  Dialect dialect() const { return dialect_; }
  size_t position() const { return position_; }
  // The id of the next name used in an expression, and how many were given.
  uint32_t NextIdentifierId() { return ++identifiers_; }
  uint32_t IdentifierCount() const { return identifiers_; }
  // Inside a gate definition's body: delay is a gate there.
  bool InGateBody() const { return in_gate_body_; }

  // One nesting level of blocks or expressions while it lives; entering one
  // level beyond kMaxSyntaxNesting fails with E48, or beyond limit with code.
  class Nesting {
   public:
    explicit Nesting(Parser& parser);
    Nesting(Parser& parser, uint32_t limit, int32_t code);
    ~Nesting() { --parser_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  // The deepest level an expression read in its lifetime reaches, kept apart
  // from its siblings' and added to the enclosing one's when it ends.
  class DepthScope {
   public:
    explicit DepthScope(Parser& parser) : parser_(parser), outer_(std::exchange(parser.peak_, parser.depth_)) {}
    ~DepthScope() { parser_.peak_ = std::max(outer_, parser_.peak_); }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

   private:
    Parser& parser_;
    uint32_t outer_;
  };
  // A node built over a node of the same level (a link of an operator chain
  // after the first, an index on an index) is one level deeper than it: such
  // chains count as nesting does, so that no later walk of the tree recurses
  // far past the bound.
  void DeepenExpression();

  // ---- Expressions (parse_expressions.cpp).
  ExpressionPtr ParseExpression();
  ExpressionPtr ParseMeasureOperand();
  // An expression, a range a:b:c with open bounds, or a brace set: what may
  // stand between index brackets.
  ExpressionPtr ParseIndexItem();
  ExpressionPtr ParseBinary(uint8_t minPrecedence);
  ExpressionPtr ParseUnary();
  ExpressionPtr ParsePostfix();
  ExpressionPtr ParsePrimary();
  ExpressionPtr ParseIndexSuffix(ExpressionPtr target);
  std::vector<ExpressionPtr> ParseBracketItems();  // "[" items "]"
  NameHead ParseNameHead();
  ExpressionPtr ExpressionOf(NameHead head);
  ExpressionPtr ParseBraceList();
  // "(" a, b ")" with the parentheses; the comma after the first `taken`
  // arguments, if any, into surplusComma.
  std::vector<ExpressionPtr> ParseArguments(std::size_t taken = 0, SourceSpan* surplusComma = nullptr);
  // A call's arguments, noting the comma after those a built-in function takes.
  std::vector<ExpressionPtr> ParseCallArguments(const std::string& name, SourceSpan& surplusComma);
  ExpressionPtr ParseLiteral();
  // An OpenQASM 2 parameter operand: signs, "(" expression ")", a number, a
  // name, or function "(" expression ")" (parse_qasm2_parameters.cpp).
  ExpressionPtr ParseQasm2Expression();
  ExpressionPtr ParseQasm2Operand();
  ExpressionPtr ParseQasm2Number();
  ExpressionPtr ParseQasm2Name();
  // The value after "=" of a declaration or an assignment (parse_assigned_values.cpp).
  ExpressionPtr ParseAssignedValue();
  ExpressionPtr ParseAssignedValueOrUnreadable();

  // ---- Types (parse_types.cpp).
  bool AtScalarType(size_t ahead = 0) const;
  TypePtr ParseType();
  TypePtr ParseArrayType(ArrayAccess access);
  ExpressionPtr ParseDesignator();  // "[" expression "]"
  // A timing expression, which must be a duration. Once its statement is read
  // whole, RequireDuration refuses it at its fault when its form alone shows
  // it is none (a number without a unit): the statement's syntax comes first.
  ExpressionPtr ParseDuration();
  ExpressionPtr ParseDurationDesignator();  // "[" duration "]"
  void RequireDuration(const ExpressionPtr& duration) const;  // null: none written
  // durationof({ statements }): a duration, whose statements are read and passed over.
  ExpressionPtr ParseDurationOf();

  // ---- Statements (parse_statements.cpp).
  BuiltStatement ParseStatement();
  // Polls the interrupt check every kInterruptPollStatements statements.
  void CountStatementRead() {
    if (++statements_read_ % kInterruptPollStatements == 0 && interrupt_check_ != nullptr) {
      PollInterrupt(*interrupt_check_);
    }
  }
  Block ParseBody();   // a braced block or one statement
  Block ParseBracedBlock();
  BuiltStatement ParseNameStatement(const SourceSpan& start);
  BuiltStatement ParseVersion(const SourceSpan& start);
  BuiltStatement ParseInclude(const SourceSpan& start);
  BuiltStatement ParsePrint(const SourceSpan& start);
  BuiltStatement ParseAlias(const SourceSpan& start);
  BuiltStatement ParseReturn(const SourceSpan& start);
  BuiltStatement ParsePassedOver(const SourceSpan& start, PassedOverKind kind);
  BuiltStatement ParseDelay(const SourceSpan& start);
  BuiltStatement ParseJump(const SourceSpan& start, JumpKind kind);
  // Passes over tokens up to the first "}" or ";" (per stopAtBrace) outside
  // any brackets, and over that token.
  void SkipBalanced(bool stopAtBrace);

  // ---- Declarations (parse_declarations.cpp).
  BuiltStatement ParseDeclaration(const SourceSpan& start, DeclarationModifier modifier);
  BuiltStatement ParseOldStyleRegister(const SourceSpan& start, TypeKind kind);

  // ---- Definitions (parse_definitions.cpp).
  BuiltStatement ParseGateDefinition(const SourceSpan& start, bool opaque);
  BuiltStatement ParseSubroutineDefinition(const SourceSpan& start);
  BuiltStatement ParseExtern(const SourceSpan& start);
  std::vector<Parameter> ParseParameters(bool named);
  Signature ParseSignature(bool named);

  // ---- Control flow (parse_control_flow.cpp).
  BuiltStatement ParseIf(const SourceSpan& start);
  BuiltStatement ParseIfArm(const SourceSpan& start);
  BuiltStatement ParseFor(const SourceSpan& start);
  BuiltStatement ParseWhile(const SourceSpan& start);
  void CheckLoopDesignator() const;
  ExpressionPtr ParseLoopSet();
  BuiltStatement ParseSwitch(const SourceSpan& start);
  BuiltStatement ParseBox(const SourceSpan& start);
  ExpressionPtr ParseCondition();  // "(" expression ")"
  ExpressionPtr ParseLoopIterable();

  // ---- OpenQASM 2 statements (parse_qasm2_statements.cpp, parse_qasm2_gates.cpp).
  // Faults are refused at the points OpenQASM 2 reports name
  // (qasm2_report_place.hpp): before the current token, as when it is read
  // again next, or after it, as when it was read.
  [[noreturn]] void RefuseBeforeQasm2Token(int32_t code) const;
  [[noreturn]] void RefuseAfterQasm2Token(int32_t code) const;
  [[noreturn]] void RefuseAfterQasm2Run(int32_t code) const;  // read with digit runs apart
  // OpenQASM 2's grammar knows the names its qreg and creg statements
  // declare anywhere in the program: an operand must name one.
  void FindQasm2Registers();
  bool IsQasm2Register(TokenKind kind, const std::string& name) const;
  BuiltStatement ParseQasm2Statement();
  // Notes where the statement just read ends.
  BuiltStatement EndQasm2Statement(BuiltStatement statement) const;
  BuiltStatement HoldQasm2Fault(size_t start, const SyntaxDiagnostic& fault);
  bool AtQasm2CommentOpen() const;
  void SkipQasm2Comment();  // a block comment, nested ones within
  BuiltStatement ParseQasm2Version();
  BuiltStatement ParseQasm2Include();
  BuiltStatement ParseQasm2Register();
  BuiltStatement ParseQasm2If();
  BuiltStatement ParseQasm2ConditionedStatement();
  ExpressionPtr ParseQasm2Equality(ExpressionPtr subject);
  BuiltStatement ParseQasm2Measure();
  BuiltStatement ParseQasm2Reset();
  BuiltStatement ParseQasm2Barrier();
  BuiltStatement ParseQasm2GateCall();
  // The word is read; what follows it must start on its line.
  void RequireQasm2CallOnWordLine(const SyntaxToken& word) const;
  std::vector<ExpressionPtr> ParseQasm2CallParameters(bool inBody);
  std::vector<ExpressionPtr> ParseQasm2CallOperands();
  // name or name[index]; checked: index faults are E12 and E11 after their
  // token, else they do not fit the gate-call grammar (E18 before it).
  ExpressionPtr ParseQasm2RegisterOperand(bool checked);
  ExpressionPtr ParseQasm2Index(ExpressionPtr target, bool checked);
  BuiltStatement ParseQasm2GateDefinition();
  std::vector<Name> ParseQasm2GateParameters(bool opaque);
  std::vector<Name> ParseQasm2GateQubits(TokenKind terminator);
  Block ParseQasm2GateBody(const std::vector<Name>& qubits);
  BuiltStatement ParseQasm2BodyStatement(const std::vector<Name>& qubits);
  std::vector<ExpressionPtr> ParseQasm2BodyParameters();
  std::vector<ExpressionPtr> ParseQasm2BodyOperands(const std::vector<Name>& qubits);

  // ---- Quantum statements (parse_quantum.cpp).
  BuiltStatement ParseModifiedGateCall(const SourceSpan& start);
  BuiltStatement ParseGateCallFrom(const SourceSpan& start, std::vector<GateModifier> modifiers, NameHead head);
  // name a, b; whose first operand is a value, not a qubit: the operands are expressions.
  static bool StartsValueArgument(TokenKind kind);
  BuiltStatement ParseCallWithoutParentheses(const SourceSpan& start, Name name);
  std::vector<ExpressionPtr> ParseOperands();
  ExpressionPtr ParseQubitOperand();  // a name or a hardware qubit, with its indices
  BuiltStatement ParseMeasure(const SourceSpan& start);
  BuiltStatement ParseReset(const SourceSpan& start);
  BuiltStatement ParseBarrier(const SourceSpan& start);

 private:
  const std::vector<SyntaxToken>& tokens_;
  Dialect dialect_;
  uint32_t identifiers_ = 0;
  size_t position_ = 0;
  uint32_t depth_ = 0;
  uint32_t peak_ = 0;  // the deepest level of the expression read in the current DepthScope
  bool qasm2_parameters_ = false;
  bool in_gate_body_ = false;
  bool in_timing_ = false;           // reading a duration: durationof(...) is a value
  bool in_parameter_type_ = false;   // reading a subroutine parameter's type: #dim may stand
  bool qasm2_header_seen_ = false;   // an OPENQASM 2.0 header was read
  // The names a parameter may use besides the constants: a gate's formal
  // parameters in its body, none in a call of the program's own; unset, any
  // name reads and binding it is the evaluator's matter.
  std::optional<std::vector<std::string>> qasm2_names_in_scope_;
  const std::vector<SyntaxDiagnostic>* unread_includes_ = nullptr;
  const std::function<bool()>* interrupt_check_ = nullptr;
  size_t statements_read_ = 0;
  std::unordered_set<std::string_view> qasm2_quantum_registers_;
  std::unordered_set<std::string_view> qasm2_classical_registers_;
};

template <class T>
BuiltStatement MakeStatement(const SourceSpan& span, T node) {
  return std::make_unique<Statement>(Statement{span, {}, Statement::Node(std::move(node)), {}});
}

}  // namespace zentrix::qasm_syntax
