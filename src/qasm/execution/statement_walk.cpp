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

// The walk keeps its own stack: an else-if chain nests as deep as it is
// long, and no length of chain may exhaust the thread's stack.
bool WalkStatements(const std::vector<syntax::StatementPtr>& statements,
                    const std::function<bool(const syntax::Statement&)>& visit) {
  struct Pending {
    const std::vector<syntax::StatementPtr>* statements;
    size_t next;
  };
  std::vector<Pending> pending{{&statements, 0}};
  std::vector<const syntax::Block*> blocks;
  while (!pending.empty()) {
    Pending& top = pending.back();
    if (top.next == top.statements->size()) {
      pending.pop_back();
      continue;
    }
    const syntax::Statement& statement = *(*top.statements)[top.next++];
    if (!visit(statement)) return false;
    blocks.clear();
    std::visit(NestedBlocks{blocks}, statement.node);
    // The first block on top, so that its statements come first.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) pending.push_back({&(*block)->statements, 0});
  }
  return true;
}

}  // namespace zentrix::qasm_execution
