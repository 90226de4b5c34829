// Names that are gate words. The standard gates' names are taken only where
// a gate of that name is in scope: once stdgates.inc is included, or, in a
// program that includes nothing and applies the library's gate of that name,
// where the program applies it. The library's other gate words are free
// names, as they have always been. A name declared in an inner scope shadows
// any gate, as the language's scope rules allow.
#include "qasm/execution/statement_executor.hpp"
#include "qasm/execution/statement_walk.hpp"
#include "qasm/gate_vocabulary.hpp"

namespace zentrix::qasm_execution {

Checked<bool> CheckGateWordFree(ExecutionContext& context, const syntax::Name& name, int32_t refusal) {
  if (!context.symbols.InGlobalScope() || !IsStdgatesName(name.text)) return true;
  if (context.standard_gates_included) return Fail(refusal, name.span);
  if (!context.gate_call_names) {
    context.gate_call_names.emplace();
    WalkStatements(context.tree->statements, [&](const syntax::Statement& statement) {
      if (const auto* call = statement.As<syntax::GateCall>()) context.gate_call_names->insert(call->name.text);
      return true;
    });
  }
  if (context.gate_call_names->contains(name.text)) return Fail(refusal, name.span);
  return true;
}

int32_t GateWordRefusal(const syntax::TypeNode& type) {
  using syntax::TypeKind;
  // The reader's two reports: a type that may take a designator and has
  // none expects "[" or a name (E40); elsewhere a name was expected (E1).
  switch (type.kind) {
    case TypeKind::Qubit:
    case TypeKind::Bit:
    case TypeKind::Int:
    case TypeKind::Uint:
    case TypeKind::Float:
    case TypeKind::Angle:
      if (!type.designator) return code::kIdentifierOrLeftSquareBracketExpected;
      return code::kIdentifierExpected;
    default: return code::kIdentifierExpected;
  }
}

}  // namespace zentrix::qasm_execution
