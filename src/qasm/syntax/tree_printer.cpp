#include "qasm/syntax/tree_printer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zentrix::qasm_syntax {
namespace {

// The shortest "%g" text that reads back as the same double.
std::string Number(double value) {
  char text[32];
  if (value > -1e15 && value < 1e15 && value == static_cast<double>(static_cast<int64_t>(value))) {
    std::snprintf(text, sizeof text, "%.0f", value);  // whole numbers in full
    return text;
  }
  for (int precision = 1; precision < 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string Optional(const ExpressionPtr& expression) { return expression ? DumpExpression(*expression) : "_"; }

std::string List(const std::vector<ExpressionPtr>& expressions) {
  std::string out;
  for (const ExpressionPtr& expression : expressions) out += " " + DumpExpression(*expression);
  return out;
}

constexpr const char* kUnitNames[] = {"dt", "ns", "us", "ms", "s"};
constexpr const char* kTypeNames[] = {"bit", "bool", "int", "uint", "float", "angle", "complex",
                                      "duration", "stretch", "qubit", "array", "creg", "qreg"};
constexpr const char* kModifierNames[] = {"inv", "pow", "ctrl", "negctrl"};
constexpr const char* kJumpNames[] = {"break", "continue", "end"};
constexpr const char* kPassedOverNames[] = {"delay", "cal", "defcal", "defcalgrammar"};
constexpr const char* kModifierPrefixes[] = {"", "const ", "input ", "output "};

struct ExpressionPrinter {
  std::string operator()(const IntegerLiteral& n) const {
    switch (n.base) {
      case 16: return "0x" + n.digits;
      case 8: return "0o" + n.digits;
      case 2: return "0b" + n.digits;
      default: return n.digits;
    }
  }
  std::string operator()(const FloatLiteral& n) const { return Number(n.value) + "f"; }
  std::string operator()(const ImaginaryLiteral& n) const { return Number(n.value) + "im"; }
  std::string operator()(const BoolLiteral& n) const { return n.value ? "true" : "false"; }
  std::string operator()(const BitStringLiteral& n) const { return "b\"" + n.bits + "\""; }
  std::string operator()(const StringLiteral& n) const { return "\"" + n.text + "\""; }
  std::string operator()(const TimingLiteral& n) const {
    return Number(n.value) + kUnitNames[static_cast<int>(n.unit)];
  }
  std::string operator()(const Identifier& n) const { return n.name; }
  std::string operator()(const HardwareQubit& n) const { return "$" + std::to_string(n.index); }
  std::string operator()(const UnaryExpression& n) const {
    return "(" + std::string(qasm::OperatorText(n.op)) + " " + DumpExpression(*n.operand) + ")";
  }
  std::string operator()(const BinaryExpression& n) const {
    return "(" + std::string(qasm::OperatorText(n.op)) + " " + DumpExpression(*n.left) + " " +
           DumpExpression(*n.right) + ")";
  }
  std::string operator()(const RangeExpression& n) const {
    return "(range " + Optional(n.start) + " " + Optional(n.step) + " " + Optional(n.end) + ")";
  }
  std::string operator()(const BraceList& n) const {
    std::string list = List(n.elements);
    return "{" + (list.empty() ? list : list.substr(1)) + "}";
  }
  std::string operator()(const IndexExpression& n) const {
    return "(index " + DumpExpression(*n.target) + List(n.indices) + ")";
  }
  std::string operator()(const CallExpression& n) const { return "(call " + n.name + List(n.arguments) + ")"; }
  std::string operator()(const CastExpression& n) const {
    return "(cast " + DumpType(*n.type) + " " + DumpExpression(*n.operand) + ")";
  }
  std::string operator()(const MeasureExpression& n) const { return "(measure " + DumpExpression(*n.operand) + ")"; }
  std::string operator()(const UnreadableExpression& n) const {
    return "(unreadable E" + std::to_string(n.failure.code) + ")";
  }
};

std::string Parameters(const std::vector<Parameter>& parameters) {
  std::string out;
  for (const Parameter& p : parameters) {
    if (!out.empty()) out += " ";
    out += p.name.text.empty() ? DumpType(*p.type) : "(" + DumpType(*p.type) + " " + p.name.text + ")";
  }
  return "(" + out + ")";
}

std::string SignatureText(const Signature& s) {
  return s.name.text + " " + Parameters(s.parameters) + (s.return_type ? " -> " + DumpType(*s.return_type) : "");
}

std::string Names(const std::vector<Name>& names) {
  std::string out;
  for (const Name& name : names) out += (out.empty() ? "" : " ") + name.text;
  return "(" + out + ")";
}

class StatementPrinter {
 public:
  explicit StatementPrinter(std::string& out) : out_(out) {}

  void Statements(const std::vector<StatementPtr>& statements, int depth) {
    for (const StatementPtr& statement : statements) {
      for (const Annotation& annotation : statement->annotations) Line(depth, "(annotation " + annotation.text + ")");
      depth_ = depth;
      std::visit(*this, statement->node);
    }
  }

  void operator()(const VersionStatement& s) { Line(depth_, "(version " + s.version + ")"); }
  void operator()(const IncludeStatement& s) {
    Line(depth_, "(include \"" + s.path + "\"" + (s.built_in ? " built-in)" : ")"));
  }
  void operator()(const Declaration& s) {
    Line(depth_, "(declare " + std::string(kModifierPrefixes[static_cast<int>(s.modifier)]) + DumpType(*s.type) +
                     " " + s.name.text + (s.initializer ? " " + DumpExpression(*s.initializer) : "") + ")");
  }
  void operator()(const AliasStatement& s) { Line(depth_, "(let " + s.name.text + " " + DumpExpression(*s.value) + ")"); }
  void operator()(const AssignmentStatement& s) {
    const std::string op = s.op.compound ? std::string(qasm::OperatorText(*s.op.compound)) + "=" : "=";
    Line(depth_, "(" + op + " " + DumpExpression(*s.target) + " " + DumpExpression(*s.value) + ")");
  }
  void operator()(const ExpressionStatement& s) { Line(depth_, "(expression " + DumpExpression(*s.expression) + ")"); }
  void operator()(const GateCall& s) {
    std::string text = "(apply";
    if (!s.modifiers.empty()) {
      std::string modifiers;
      for (const GateModifier& m : s.modifiers) {
        modifiers += (modifiers.empty() ? "" : " ") + std::string(kModifierNames[static_cast<int>(m.kind)]);
        if (m.argument) modifiers += "(" + DumpExpression(*m.argument) + ")";
      }
      text += " [" + modifiers + "]";
    }
    text += " " + s.name.text;
    if (s.parenthesized) {
      const std::string list = List(s.parameters);
      text += " (" + (list.empty() ? list : list.substr(1)) + ")";
    }
    if (s.duration) text += " [" + DumpExpression(*s.duration) + "]";
    Line(depth_, text + List(s.operands) + ")");
  }
  void operator()(const MeasureStatement& s) {
    Line(depth_, "(measure " + DumpExpression(*s.operand) + (s.target ? " -> " + DumpExpression(*s.target) : "") + ")");
  }
  void operator()(const ResetStatement& s) { Line(depth_, "(reset " + DumpExpression(*s.operand) + ")"); }
  void operator()(const BarrierStatement& s) { Line(depth_, "(barrier" + List(s.operands) + ")"); }
  void operator()(const GateDefinition& s) {
    const std::string params = s.parenthesized ? " " + Names(s.parameters) : "";
    Line(depth_, std::string(s.opaque ? "(opaque " : "(gate ") + s.name.text + params + " " + Names(s.qubits) + ")");
    Body(s.body);
  }
  void operator()(const SubroutineDefinition& s) {
    Line(depth_, "(def " + SignatureText(s.signature) + ")");
    Body(s.body);
  }
  void operator()(const ExternDeclaration& s) { Line(depth_, "(extern " + SignatureText(s.signature) + ")"); }
  void operator()(const IfStatement& s) {
    Line(depth_, "(if " + DumpExpression(*s.condition) + ")");
    const int depth = depth_;
    Body(s.then_body);
    if (s.else_body) {
      Line(depth, "(else)");
      depth_ = depth;
      Body(*s.else_body);
    }
  }
  void operator()(const ForStatement& s) {
    Line(depth_, "(for " + (s.variable_type ? DumpType(*s.variable_type) + " " : "") + s.variable.text + " " +
                     DumpExpression(*s.iterable) + ")");
    Body(s.body);
  }
  void operator()(const WhileStatement& s) {
    Line(depth_, "(while " + DumpExpression(*s.condition) + ")");
    Body(s.body);
  }
  void operator()(const SwitchStatement& s) {
    Line(depth_, "(switch " + DumpExpression(*s.subject) + ")");
    const int depth = depth_;
    for (const SwitchCase& c : s.cases) {
      Line(depth + 1, c.is_default ? "(default)" : "(case" + List(c.values) + ")");
      depth_ = depth + 1;
      Body(c.body);
    }
  }
  void operator()(const JumpStatement& s) { Line(depth_, "(" + std::string(kJumpNames[static_cast<int>(s.kind)]) + ")"); }
  void operator()(const ReturnStatement& s) {
    Line(depth_, s.value ? "(return " + DumpExpression(*s.value) + ")" : "(return)");
  }
  void operator()(const BoxStatement& s) {
    Line(depth_, s.duration ? "(box " + DumpExpression(*s.duration) + ")" : "(box)");
    Body(s.body);
  }
  void operator()(const PrintStatement& s) { Line(depth_, "(print" + List(s.arguments) + ")"); }
  void operator()(const PragmaStatement& s) { Line(depth_, "(pragma " + s.text + ")"); }
  void operator()(const BlockStatement& s) {
    Line(depth_, "(block)");
    Body(s.block);
  }
  void operator()(const PassedOverStatement& s) {
    std::string text = "(pass-over " + std::string(kPassedOverNames[static_cast<int>(s.kind)]);
    if (s.duration) text += " [" + DumpExpression(*s.duration) + "]" + List(s.operands);
    Line(depth_, text + ")");
  }

 private:
  void Line(int depth, const std::string& text) { out_ += std::string(static_cast<size_t>(depth) * 2, ' ') + text + "\n"; }
  void Body(const Block& block) {
    const int depth = depth_;
    Statements(block.statements, depth + 1);
    depth_ = depth;
  }

  std::string& out_;
  int depth_ = 0;
};

}  // namespace

std::string DumpExpression(const Expression& expression) { return std::visit(ExpressionPrinter{}, expression.node); }

std::string DumpType(const TypeNode& type) {
  std::string out;
  if (type.access == ArrayAccess::Readonly) out += "readonly ";
  if (type.access == ArrayAccess::Mutable) out += "mutable ";
  out += kTypeNames[static_cast<int>(type.kind)];
  if (type.kind == TypeKind::Array) {
    out += "[" + DumpType(*type.element);
    for (const ExpressionPtr& dimension : type.dimensions) out += ", " + DumpExpression(*dimension);
    if (type.dim_count) out += ", #dim=" + DumpExpression(*type.dim_count);
    return out + "]";
  }
  if (type.element) return out + "[" + DumpType(*type.element) + "]";
  if (type.designator) out += "[" + DumpExpression(*type.designator) + "]";
  return out;
}

std::string DumpStatements(const std::vector<StatementPtr>& statements) {
  std::string out;
  StatementPrinter(out).Statements(statements, 0);
  return out;
}

}  // namespace zentrix::qasm_syntax
