// The print statement, with the texts callers compare against: a
// variable (or an element of one) by its type, any other expression as a
// float[64] in the stream's current format, texts with \n, \t and \\ read;
// and the warnings, which reach the user the same way.
#include <iomanip>
#include <sstream>

#include "foundation/qasm_messages.hpp"
#include "qasm/execution/bit_aliases.hpp"
#include "qasm/execution/expression_evaluator.hpp"
#include "qasm/execution/statement_executor.hpp"
#include "qasm/execution/statement_walk.hpp"
#include "qasm/values/builtin_functions.hpp"
#include "qasm/values/conversion_table.hpp"

namespace zentrix::qasm_execution {

namespace {

using qasm::ScalarKind;

// The escapes are read one kind after the other over the whole text, \n first,
// so x\\n prints x, a backslash and a newline.
std::string Unescaped(std::string text) {
  constexpr std::pair<std::string_view, char> kEscapes[] = {{"\\n", '\n'}, {"\\t", '\t'}, {"\\\\", '\\'}};
  for (const auto& [escape, character] : kEscapes) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, from)) {
      out.append(text, from, at - from);
      out.push_back(character);
      from = at + escape.size();
    }
    out.append(text, from);
    text = std::move(out);
  }
  return text;
}

// Bits most significant first.
void FormatBits(std::ostringstream& out, const BitArray& bits) {
  for (auto bit = bits.bits.rbegin(); bit != bits.bits.rend(); ++bit) out << (*bit != 0 ? '1' : '0');
}

void FormatScalar(std::ostringstream& out, const ClassicalValue& value) {
  switch (value.Type().kind) {
    case ScalarKind::Int: out << value.AsInt(); break;
    case ScalarKind::UInt: out << value.Pattern(); break;
    case ScalarKind::Float: out << std::scientific << std::setprecision(17) << value.AsFloat(); break;
    case ScalarKind::Complex:
      out << std::scientific << std::setprecision(17) << "(" << value.AsComplex().real() << ","
          << value.AsComplex().imag() << ")";
      break;
    case ScalarKind::Bool: out << (value.AsBool() ? "True" : "False"); break;
    case ScalarKind::Angle: out << std::setprecision(17) << value.Radians(); break;
    case ScalarKind::Bit:
      if (value.Type().IsBitRegister()) {
        FormatBits(out, value.Bits());
      } else {
        out << (value.AsBool() ? '1' : '0');
      }
      break;
  }
}

// A variable's value: several elements (of an array or register) in braces.
void FormatVariable(std::ostringstream& out, const ClassicalValue& value) {
  const ClassicalType& type = value.Type();
  const uint64_t count = type.IsArray() ? type.ElementCount() : type.IsBitRegister() ? type.width : 1;
  if (count > 1) out << "{";
  if (type.IsArray()) {
    for (std::size_t k = 0; k < value.Elements().size(); ++k) {
      if (k > 0) out << " ,";
      FormatScalar(out, value.Elements()[k]);
    }
  } else {
    FormatScalar(out, value);
  }
  if (count > 1) out << "}";
}

// The name an item reads, bare or indexed; null for other items.
const syntax::Identifier* NameRead(const Expression& expression) {
  const Expression* at = &expression;
  while (const auto* index = at->As<syntax::IndexExpression>()) at = index->target.get();
  return at->As<syntax::Identifier>();
}

// A variable, or an element of one; a built-in constant is a number.
bool NamesVariable(ExecutionContext& context, const Expression& expression) {
  const syntax::Identifier* name = NameRead(expression);
  return name != nullptr && context.symbols.Find(name->name) != nullptr;
}

const std::unordered_set<std::string>& DeclaredNames(ExecutionContext& context) {
  if (!context.declared_names) {
    std::unordered_set<std::string>& names = context.declared_names.emplace();
    WalkStatements(context.tree->statements, [&](const syntax::Statement& statement) {
      if (const auto* declaration = statement.As<syntax::Declaration>()) names.insert(declaration->name.text);
      if (const auto* alias = statement.As<syntax::AliasStatement>()) names.insert(alias->name.text);
      if (const auto* loop = statement.As<syntax::ForStatement>()) names.insert(loop->variable.text);
      if (const auto* subroutine = statement.As<syntax::SubroutineDefinition>()) {
        for (const syntax::Parameter& parameter : subroutine->signature.parameters) names.insert(parameter.name.text);
      }
      return true;
    });
  }
  return *context.declared_names;
}

// A word the program never declares, and no constant, prints as its own
// text; a name it declares is read as the variable, in scope or not.
bool PrintsAsText(ExecutionContext& context, const syntax::Identifier& name) {
  const Symbol* symbol = context.symbols.Find(name.name);
  return (symbol == nullptr || !std::holds_alternative<Variable>(*symbol)) &&
         qasm::FindBuiltinConstant(name.name) == nullptr && !DeclaredNames(context).contains(name.name);
}

// An item that begins with a name (other than a constant's) is that name
// alone: the operator after it, where the item should end, is refused.
const Expression* OperatorAfterName(const Expression& item) {
  const Expression* after = nullptr;
  const Expression* at = &item;
  while (const auto* binary = at->As<syntax::BinaryExpression>()) {
    after = at;
    at = binary->left.get();
  }
  const syntax::Identifier* name = after != nullptr ? NameRead(*at) : nullptr;
  if (name == nullptr || qasm::FindBuiltinConstant(name->name) != nullptr) return nullptr;
  return after;
}

}  // namespace

Checked<Flow> ExecutePrint(ExecutionContext& context, const syntax::PrintStatement& statement, SourceSpan span) {
  // A print shows the state after the measurements before it.
  if (context.measurement_pending && !context.options.measure) return Fail(code::kNeedsMeasuredValues, span);
  std::ostringstream out;
  for (const syntax::ExpressionPtr& argument : statement.arguments) {
    // A text naming a variable prints the variable.
    if (const auto* text = argument->As<syntax::StringLiteral>()) {
      Symbol* symbol = context.symbols.Find(text->text);
      if (Variable* variable = symbol != nullptr ? std::get_if<Variable>(symbol) : nullptr) {
        if (variable->without_bits) return Fail(code::kNumberOutOfRange, argument->span);
        if (!variable->alias_of.empty()) GatherAliasedBits(context, *variable);
        FormatVariable(out, variable->value);
      } else {
        out << Unescaped(text->text);
      }
      continue;
    }
    if (const auto* name = argument->As<syntax::Identifier>(); name != nullptr && PrintsAsText(context, *name)) {
      out << name->name;
      continue;
    }
    if (const Expression* after = OperatorAfterName(*argument)) {
      return Fail(code::kRightParenthesisExpected, after->span);
    }
    const Checked<ClassicalValue> value = Evaluate(context, *argument);
    if (!value) return value.failure();
    if (NamesVariable(context, *argument)) {
      FormatVariable(out, *value);
      continue;
    }
    const Checked<ClassicalValue> number =
        At(qasm::Convert(*value, ClassicalType::Float(64), qasm::ConversionKind::Cast), argument->span);
    if (!number) return number.failure();
    out << number->AsFloat();
  }
  Show(context, out.str());
  return Flow::Next;
}

void Show(ExecutionContext& context, const std::string& text) {
  if (context.options.print) {
    context.options.print(text);
  } else {
    context.printed += text;
  }
}

void Warn(ExecutionContext& context, int32_t code, SourceSpan span) {
  const std::vector<std::string>& files = context.tree->files.names;
  const std::string& file = span.file < files.size() ? files[span.file] : std::string();
  // The reader counts the lines of files only: a program text's warnings name line 1.
  const std::string text = QASMWarningText(code, file.empty() ? 1 : span.line, file);
  if (context.options.warn) {
    context.options.warn(text);
  } else {
    Show(context, text);
  }
}

}  // namespace zentrix::qasm_execution
