#include "qasm/execution/statement_walk.hpp"

namespace zentrix::qasm_execution {

namespace {

namespace syntax = qasm_syntax;

// The blocks a statement holds.
struct NestedBlocks {
  std::vector<const syntax::Block*>& blocks;

  void operator()(const syntax::GateDefinition& s) const { blocks.push_back(&s.body); }
  void operator()(const syntax::SubroutineDefinition& s) const { blocks.push_back(&s.body); }
  void operator()(const syntax::IfStatement& s) const {
    blocks.push_back(&s.then_body);
    if (s.else_body) blocks.push_back(&*s.else_body);
  }
  void operator()(const syntax::ForStatement& s) const { blocks.push_back(&s.body); }
  void operator()(const syntax::WhileStatement& s) const { blocks.push_back(&s.body); }
  void operator()(const syntax::SwitchStatement& s) const {
    for (const syntax::SwitchCase& c : s.cases) blocks.push_back(&c.body);
  }
  void operator()(const syntax::BoxStatement& s) const { blocks.push_back(&s.body); }
  void operator()(const syntax::BlockStatement& s) const { blocks.push_back(&s.block); }
  template <class Other>
  void operator()(const Other&) const {}
};

}  // namespace

bool WalkStatements(const std::vector<syntax::StatementPtr>& statements,
                    const std::function<bool(const syntax::Statement&)>& visit) {
  for (const syntax::StatementPtr& statement : statements) {
    if (!visit(*statement)) return false;
    std::vector<const syntax::Block*> blocks;
    std::visit(NestedBlocks{blocks}, statement->node);
    for (const syntax::Block* block : blocks) {
      if (!WalkStatements(block->statements, visit)) return false;
    }
  }
  return true;
}

}  // namespace zentrix::qasm_execution
