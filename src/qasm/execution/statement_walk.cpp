/*
 * Walks statements through the tree walker with a visitor that hands each statement to a callback
 * and turns away expressions and type nodes, so only statements and the statements of the blocks
 * inside them are reached. Once the callback returns false, the visitor stays stopped and
 * WalkStatements reports this by returning false.
 */
#include "qasm/execution/statement_walk.hpp"

#include "qasm/syntax/tree_walk.hpp"

namespace zentrix::qasm_execution {

namespace {

namespace syntax = qasm_syntax;

// Statements only: expressions hold no statements.
class StatementVisitor final : public syntax::TreeVisitor {
 public:
  // visit_ is held by reference, so the callback must live as long as the visitor; WalkStatements
  // keeps it alive for the whole walk.
  explicit StatementVisitor(const std::function<bool(const syntax::Statement&)>& visit) : visit_(visit) {}

  bool Enter(const syntax::Statement& statement) override {
    // The || short-circuits, so after the first false the callback is never called again and every
    // later Enter returns false.
    stopped_ = stopped_ || !visit_(statement);
    return !stopped_;
  }
  // Returning false here keeps the walk out of expressions and types, which hold no statements.
  bool Visit(const syntax::Expression&) override { return false; }
  bool Visit(const syntax::TypeNode&) override { return false; }
  bool Stopped() const override { return stopped_; }

 private:
  const std::function<bool(const syntax::Statement&)>& visit_;
  bool stopped_ = false;
};

}  // namespace

bool WalkStatements(const std::vector<syntax::StatementPtr>& statements,
                    const std::function<bool(const syntax::Statement&)>& visit,
                    const std::function<bool()>& interrupt_check) {
  StatementVisitor visitor(visit);
  syntax::WalkTree(statements, visitor, interrupt_check);
  return !visitor.Stopped();
}

}  // namespace zentrix::qasm_execution
