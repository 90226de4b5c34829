/*
 * Turns syntax-tree expressions and types into prefix-list text, and statement lists into indented
 * lines. Write expands expressions and types from a stack of pieces. Each node becomes a short
 * list of literal strings and child nodes, pushed in reverse, so the text comes out left to right
 * without recursion. Statements go through WalkTree with StatementPrinter, which writes each
 * statement's head line through StatementLine and keeps the block depth on its own stack. A
 * statement's expressions appear only inside that head line, because the printer declines to
 * descend into them.
 */
#include "qasm/syntax/tree_printer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "qasm/syntax/tree_walk.hpp"

namespace zentrix::qasm_syntax {
namespace {

// The shortest "%g" text that reads back as the same double.
std::string Number(double value) {
  char text[32];
  // Integral values strictly inside ±1e15 take this path, so 3.0 prints "3" and -42.0 prints
  // "-42". 1e15 itself and NaN fall through to the %g loop.
  if (value > -1e15 && value < 1e15 && value == static_cast<double>(static_cast<int64_t>(value))) {
    std::snprintf(text, sizeof text, "%.0f", value);  // whole numbers in full
    return text;
  }
  // Tries precisions 1 to 16 and keeps the first text that reads back equal. 0.1 already does so
  // at precision 1, while 2.5e-7 stops at precision 2 as "2.5e-07".
  for (int precision = 1; precision < 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  // Reached by values that need all 17 significant digits, which always suffice for a finite
  // double, and by NaN, which never compares equal to itself.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Each table is indexed by the integer value of an enumerator (time unit, type kind, gate
// modifier, jump, passed-over kind, declaration modifier), so its entries must stay in that
// enumeration's order.
constexpr const char* kUnitNames[] = {"dt", "ns", "us", "ms", "s"};
constexpr const char* kTypeNames[] = {"bit", "bool", "int", "uint", "float", "angle", "complex",
                                      "duration", "stretch", "qubit", "array", "creg", "qreg"};
constexpr const char* kModifierNames[] = {"inv", "pow", "ctrl", "negctrl"};
constexpr const char* kJumpNames[] = {"break", "continue", "end"};
constexpr const char* kPassedOverNames[] = {"delay", "cal", "defcal", "defcalgrammar"};
// Entry 0 adds nothing; every other entry ends in a blank so that it sits cleanly before the type
// name.
constexpr const char* kModifierPrefixes[] = {"", "const ", "input ", "output "};

// A piece of text still to write: literal text, or a node whose text is
// made of further pieces. Expressions nest as deep as an operator chain is
// long, so their text is written from a stack of pieces, not by recursion.
using Piece = std::variant<std::string, const Expression*, const TypeNode*>;
using Pieces = std::vector<Piece>;

// Puts the separator before every expression, the first one included. A caller that wants nothing
// before the first element removes it, as BraceList does.
void AppendList(Pieces& pieces, const std::vector<ExpressionPtr>& expressions, const char* separator) {
  for (const ExpressionPtr& expression : expressions) {
    pieces.emplace_back(std::string(separator));
    pieces.emplace_back(expression.get());
  }
}

// An absent range start, step or end prints as "_", so a range with only a start writes (range a _
// _).
Piece Optional(const ExpressionPtr& expression) {
  if (expression) return expression.get();
  return std::string("_");
}

struct ExpressionPieces {
  Pieces operator()(const IntegerLiteral& n) const {
    // Bases 16, 8 and 2 get their prefix back in front of the stored digits; any other base prints
    // the digits bare.
    switch (n.base) {
      case 16: return {"0x" + n.digits};
      case 8: return {"0o" + n.digits};
      case 2: return {"0b" + n.digits};
      default: return {n.digits};
    }
  }
  // Float literals carry an "f" suffix to set them apart from integers: 2.0 prints "2f" and 1.5
  // prints "1.5f".
  Pieces operator()(const FloatLiteral& n) const { return {Number(n.value) + "f"}; }
  Pieces operator()(const ImaginaryLiteral& n) const { return {Number(n.value) + "im"}; }
  Pieces operator()(const BoolLiteral& n) const { return {std::string(n.value ? "true" : "false")}; }
  Pieces operator()(const BitStringLiteral& n) const { return {"b\"" + n.bits + "\""}; }
  Pieces operator()(const StringLiteral& n) const { return {"\"" + n.text + "\""}; }
  // A 100 ns timing literal prints "100ns", with the unit name taken from kUnitNames by enumerator
  // value.
  Pieces operator()(const TimingLiteral& n) const { return {Number(n.value) + kUnitNames[static_cast<int>(n.unit)]}; }
  Pieces operator()(const Identifier& n) const { return {n.name}; }
  Pieces operator()(const HardwareQubit& n) const { return {"$" + std::to_string(n.index)}; }
  Pieces operator()(const UnaryExpression& n) const {
    return {"(" + std::string(qasm::OperatorText(n.op)) + " ", n.operand.get(), std::string(")")};
  }
  // For a binary node over a and b, the pieces are "(op ", a, " ", b, ")", and Write turns them
  // into "(op a b)" once both children are expanded.
  Pieces operator()(const BinaryExpression& n) const {
    return {"(" + std::string(qasm::OperatorText(n.op)) + " ", n.left.get(), std::string(" "), n.right.get(),
            std::string(")")};
  }
  Pieces operator()(const RangeExpression& n) const {
    return {std::string("(range "), Optional(n.start), std::string(" "), Optional(n.step), std::string(" "),
            Optional(n.end), std::string(")")};
  }
  Pieces operator()(const BraceList& n) const {
    Pieces pieces{std::string("{")};
    AppendList(pieces, n.elements, " ");
    // For elements x and y the pieces are "{", " ", x, " ", y. Erasing the blank at index 1 gives
    // "{x y}". An empty list keeps only "{" and becomes "{}".
    if (pieces.size() > 1) pieces.erase(pieces.begin() + 1);  // no blank before the first element
    pieces.emplace_back(std::string("}"));
    return pieces;
  }
  Pieces operator()(const IndexExpression& n) const {
    Pieces pieces{std::string("(index "), n.target.get()};
    AppendList(pieces, n.indices, " ");
    pieces.emplace_back(std::string(")"));
    return pieces;
  }
  Pieces operator()(const CallExpression& n) const {
    // The called name is plain text; only the arguments are nodes, each preceded by a blank.
    Pieces pieces{"(call " + n.name};
    AppendList(pieces, n.arguments, " ");
    pieces.emplace_back(std::string(")"));
    return pieces;
  }
  Pieces operator()(const CastExpression& n) const {
    return {std::string("(cast "), n.type.get(), std::string(" "), n.operand.get(), std::string(")")};
  }
  Pieces operator()(const MeasureExpression& n) const {
    return {std::string("(measure "), n.operand.get(), std::string(")")};
  }
  Pieces operator()(const UnreadableExpression& n) const {
    // The failed node shows only its diagnostic code, for example "(unreadable E42)".
    return {"(unreadable E" + std::to_string(n.failure.code) + ")"};
  }
};

// Types print in source form, not as prefix lists: the readonly or mutable access comes first,
// then the kind name, then any bracketed part.
Pieces TypePieces(const TypeNode& type) {
  std::string head;
  if (type.access == ArrayAccess::Readonly) head += "readonly ";
  if (type.access == ArrayAccess::Mutable) head += "mutable ";
  head += kTypeNames[static_cast<int>(type.kind)];
  // An array writes its element type, then each dimension after ", ", then ", #dim=" and the count
  // when one is given, as in array[int, 2, 3].
  if (type.kind == TypeKind::Array) {
    Pieces pieces{head + "[", type.element.get()};
    AppendList(pieces, type.dimensions, ", ");
    if (type.dim_count) pieces.insert(pieces.end(), {std::string(", #dim="), type.dim_count.get()});
    pieces.emplace_back(std::string("]"));
    return pieces;
  }
  // Outside arrays, an element type takes precedence over a designator, so only one of the two is
  // printed.
  if (type.element) return {head + "[", type.element.get(), std::string("]")};
  if (type.designator) return {head + "[", type.designator.get(), std::string("]")};
  return {head};
}

// Pops one piece at a time: text goes straight to the output, and a node is replaced by its own
// pieces. The stack lives on the heap, so a deep operator chain costs vector entries, not call
// frames.
std::string Write(Piece first) {
  std::string out;
  Pieces stack{std::move(first)};
  while (!stack.empty()) {
    Piece piece = std::move(stack.back());
    stack.pop_back();
    Pieces parts;
    if (auto* text = std::get_if<std::string>(&piece)) {
      out += *text;
      continue;
    }
    if (auto* expression = std::get_if<const Expression*>(&piece)) {
      parts = std::visit(ExpressionPieces{}, (*expression)->node);
    } else {
      parts = TypePieces(*std::get<const TypeNode*>(piece));
    }
    // Reverse order puts the first piece on top. For (op a b) the output receives "(op ", then the
    // whole text of a, then " ", b and ")".
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) stack.push_back(std::move(*part));
  }
  return out;
}

// Each expression gets a leading blank, so a non-empty result starts with " " and an empty list
// gives "". Callers rely on this when they append to a head such as "(barrier".
std::string List(const std::vector<ExpressionPtr>& expressions) {
  std::string out;
  for (const ExpressionPtr& expression : expressions) out += " " + DumpExpression(*expression);
  return out;
}

// An unnamed parameter prints only its type, and a named one prints (type name). A named int x
// followed by an unnamed bit gives "((int x) bit)".
std::string Parameters(const std::vector<Parameter>& parameters) {
  std::string out;
  for (const Parameter& p : parameters) {
    if (!out.empty()) out += " ";
    out += p.name.text.empty() ? DumpType(*p.type) : "(" + DumpType(*p.type) + " " + p.name.text + ")";
  }
  return "(" + out + ")";
}

// The return type follows " -> " only when it is present, as in "f ((int x)) -> bit".
std::string SignatureText(const Signature& s) {
  return s.name.text + " " + Parameters(s.parameters) + (s.return_type ? " -> " + DumpType(*s.return_type) : "");
}

// Bare names, blank-separated, in parentheses; an empty list gives "()".
std::string Names(const std::vector<Name>& names) {
  std::string out;
  for (const Name& name : names) out += (out.empty() ? "" : " ") + name.text;
  return "(" + out + ")";
}

// The line a statement opens with; its blocks follow, one level deeper.
struct StatementLine {
  std::string operator()(const VersionStatement& s) const { return "(version " + s.version + ")"; }
  std::string operator()(const IncludeStatement& s) const {
    return "(include \"" + s.path + "\"" + (s.built_in ? " built-in)" : ")");
  }
  // A const declaration of int x initialized to 5 gives "(declare const int x 5)"; with no
  // modifier the prefix is empty.
  std::string operator()(const Declaration& s) const {
    return "(declare " + std::string(kModifierPrefixes[static_cast<int>(s.modifier)]) + DumpType(*s.type) + " " +
           s.name.text + (s.initializer ? " " + DumpExpression(*s.initializer) : "") + ")";
  }
  std::string operator()(const AliasStatement& s) const {
    return "(let " + s.name.text + " " + DumpExpression(*s.value) + ")";
  }
  std::string operator()(const AssignmentStatement& s) const {
    // A compound assignment writes its operator followed by "=", and a plain one writes just "=".
    const std::string op = s.op.compound ? std::string(qasm::OperatorText(*s.op.compound)) + "=" : "=";
    return "(" + op + " " + DumpExpression(*s.target) + " " + DumpExpression(*s.value) + ")";
  }
  std::string operator()(const ExpressionStatement& s) const {
    return "(expression " + DumpExpression(*s.expression) + ")";
  }
  std::string operator()(const GateCall& s) const {
    std::string text = "(apply";
    // Modifiers are bracketed only when there are any, each followed by its argument in
    // parentheses, for example "[inv pow(2)]".
    if (!s.modifiers.empty()) {
      std::string modifiers;
      for (const GateModifier& m : s.modifiers) {
        modifiers += (modifiers.empty() ? "" : " ") + std::string(kModifierNames[static_cast<int>(m.kind)]);
        if (m.argument) modifiers += "(" + DumpExpression(*m.argument) + ")";
      }
      text += " [" + modifiers + "]";
    }
    text += " " + s.name.text;
    // Parameters appear only when the call had parentheses, so "h()" prints "h ()" while "h"
    // prints "h". substr(1) drops the leading blank that List adds.
    if (s.parenthesized) {
      const std::string list = List(s.parameters);
      text += " (" + (list.empty() ? list : list.substr(1)) + ")";
    }
    if (s.duration) text += " [" + DumpExpression(*s.duration) + "]";
    return text + List(s.operands) + ")";
  }
  std::string operator()(const MeasureStatement& s) const {
    return "(measure " + DumpExpression(*s.operand) + (s.target ? " -> " + DumpExpression(*s.target) : "") + ")";
  }
  std::string operator()(const ResetStatement& s) const { return "(reset " + DumpExpression(*s.operand) + ")"; }
  std::string operator()(const BarrierStatement& s) const { return "(barrier" + List(s.operands) + ")"; }
  std::string operator()(const GateDefinition& s) const {
    // As with gate calls, a parameter list is shown only when the definition had parentheses.
    const std::string params = s.parenthesized ? " " + Names(s.parameters) : "";
    return std::string(s.opaque ? "(opaque " : "(gate ") + s.name.text + params + " " + Names(s.qubits) + ")";
  }
  std::string operator()(const SubroutineDefinition& s) const { return "(def " + SignatureText(s.signature) + ")"; }
  std::string operator()(const ExternDeclaration& s) const { return "(extern " + SignatureText(s.signature) + ")"; }
  // This prints only the head line; the walk prints the then and else bodies as blocks below it.
  std::string operator()(const IfStatement& s) const { return "(if " + DumpExpression(*s.condition) + ")"; }
  std::string operator()(const ForStatement& s) const {
    return "(for " + (s.variable_type ? DumpType(*s.variable_type) + " " : "") + s.variable.text + " " +
           DumpExpression(*s.iterable) + ")";
  }
  std::string operator()(const WhileStatement& s) const { return "(while " + DumpExpression(*s.condition) + ")"; }
  std::string operator()(const SwitchStatement& s) const { return "(switch " + DumpExpression(*s.subject) + ")"; }
  std::string operator()(const JumpStatement& s) const {
    return "(" + std::string(kJumpNames[static_cast<int>(s.kind)]) + ")";
  }
  std::string operator()(const ReturnStatement& s) const {
    return s.value ? "(return " + DumpExpression(*s.value) + ")" : "(return)";
  }
  std::string operator()(const BoxStatement& s) const {
    return s.duration ? "(box " + DumpExpression(*s.duration) + ")" : "(box)";
  }
  std::string operator()(const PrintStatement& s) const { return "(print" + List(s.arguments) + ")"; }
  std::string operator()(const PragmaStatement& s) const { return "(pragma " + s.text + ")"; }
  std::string operator()(const BlockStatement&) const { return "(block)"; }
  std::string operator()(const PassedOverStatement& s) const {
    std::string text = "(pass-over " + std::string(kPassedOverNames[static_cast<int>(s.kind)]);
    // Operands are written only after a duration; without one, the line holds just the kind.
    if (s.duration) text += " [" + DumpExpression(*s.duration) + "]" + List(s.operands);
    return text + ")";
  }
};

// Prints on the tree walk: a statement's own line on entering it, the line
// that heads an else or a case on entering that block, and each block one
// level deeper than its statement (a case's body two).
class StatementPrinter final : public TreeVisitor {
 public:
  explicit StatementPrinter(std::string& out) : out_(out) {}

  // Annotations go on their own lines above the statement, at the same depth. Returning true lets
  // the walk reach the statement's blocks.
  bool Enter(const Statement& statement) override {
    for (const Annotation& annotation : statement.annotations) Line(Depth(), "(annotation " + annotation.text + ")");
    Line(Depth(), std::visit(StatementLine{}, statement.node));
    return true;
  }
  // A statement's expressions and types are printed on its own line.
  bool Visit(const Expression&) override { return false; }
  bool Visit(const TypeNode&) override { return false; }

  // This runs while the owner is still the current statement, so Depth() is the owner's own depth.
  // An if at depth 0 writes "(else)" at 0 and the else body at 1; a switch at 0 writes each "(case
  // ...)" at 1 and its body at 2.
  void EnterBlock(const Block& block, const Statement& owner) override {
    const int depth = Depth();
    int body_depth = depth + 1;
    if (const auto* branch = std::get_if<IfStatement>(&owner.node)) {
      // The then block gets no heading; only the block that is the else body, matched by address,
      // is labeled.
      if (branch->else_body && &*branch->else_body == &block) Line(depth, "(else)");
    } else if (const auto* choice = std::get_if<SwitchStatement>(&owner.node)) {
      for (const SwitchCase& c : choice->cases) {
        // The walk passes only the block and its owner, so the case is found by comparing each
        // case body's address with this block.
        if (&c.body == &block) Line(depth + 1, c.is_default ? "(default)" : "(case" + List(c.values) + ")");
      }
      body_depth = depth + 2;
    }
    // Every EnterBlock pushes exactly one depth and every LeaveBlock pops one, so depths_ mirrors
    // the open blocks.
    depths_.push_back(body_depth);
  }
  void LeaveBlock(const Block&) override { depths_.pop_back(); }

 private:
  // Top-level statements, outside any block, print at depth 0.
  int Depth() const { return depths_.empty() ? 0 : depths_.back(); }
  void Line(int depth, const std::string& text) {
    // Two blanks per level.
    out_ += std::string(static_cast<size_t>(depth) * 2, ' ') + text + "\n";
  }

  std::string& out_;
  std::vector<int> depths_;
};

}  // namespace

// Both dumps wrap the node in a single Piece and let Write expand it.
std::string DumpExpression(const Expression& expression) { return Write(&expression); }

std::string DumpType(const TypeNode& type) { return Write(&type); }

// Produces one line per statement, annotation, else heading and case heading, each indented by its
// depth.
std::string DumpStatements(const std::vector<StatementPtr>& statements) {
  std::string out;
  StatementPrinter printer(out);
  WalkTree(statements, printer);
  return out;
}

}  // namespace zentrix::qasm_syntax
