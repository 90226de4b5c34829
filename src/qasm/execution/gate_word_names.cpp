// Names that are gate words. The standard gates' names are taken only where
// a gate of that name is in scope: once stdgates.inc is included, or, in a
// program that includes nothing and applies the library's gate of that name,
// where the program applies it. The library's other gate words are free
// names, as they have always been. A name declared in an inner scope shadows
// any gate, as the language's scope rules allow.
#include <unordered_set>

#include "qasm/execution/statement_executor.hpp"
#include "qasm/openqasm_gate_words.hpp"

namespace zentrix::qasm_execution {

namespace {

void CollectGateCallNames(const std::vector<syntax::StatementPtr>& statements, std::unordered_set<std::string>& names);

void CollectFromBlock(const syntax::Block& block, std::unordered_set<std::string>& names) {
  CollectGateCallNames(block.statements, names);
}

// Every block a statement holds, with the names of the gates it applies.
struct GateCallCollector {
  std::unordered_set<std::string>& names;

  void operator()(const syntax::GateCall& s) const { names.insert(s.name.text); }
  void operator()(const syntax::GateDefinition& s) const { CollectFromBlock(s.body, names); }
  void operator()(const syntax::SubroutineDefinition& s) const { CollectFromBlock(s.body, names); }
  void operator()(const syntax::IfStatement& s) const {
    CollectFromBlock(s.thenBody, names);
    if (s.elseBody) CollectFromBlock(*s.elseBody, names);
  }
  void operator()(const syntax::ForStatement& s) const { CollectFromBlock(s.body, names); }
  void operator()(const syntax::WhileStatement& s) const { CollectFromBlock(s.body, names); }
  void operator()(const syntax::SwitchStatement& s) const {
    for (const syntax::SwitchCase& c : s.cases) CollectFromBlock(c.body, names);
  }
  void operator()(const syntax::BoxStatement& s) const { CollectFromBlock(s.body, names); }
  void operator()(const syntax::BlockStatement& s) const { CollectFromBlock(s.block, names); }
  template <class Other>
  void operator()(const Other&) const {}
};

void CollectGateCallNames(const std::vector<syntax::StatementPtr>& statements, std::unordered_set<std::string>& names) {
  for (const syntax::StatementPtr& statement : statements) std::visit(GateCallCollector{names}, statement->node);
}

}  // namespace

Checked<bool> CheckGateWordFree(ExecutionContext& context, const syntax::Name& name, int32_t refusal) {
  if (!context.symbols.InGlobalScope() || !IsStdgatesName(name.text)) return true;
  if (context.standardGatesIncluded) return Fail(refusal, name.span);
  if (!context.gateCallNames) {
    context.gateCallNames.emplace();
    CollectGateCallNames(context.tree->statements, *context.gateCallNames);
  }
  if (context.gateCallNames->contains(name.text)) return Fail(refusal, name.span);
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
