/*
 * Lists the direct children of each statement, expression and type in source order, and walks a
 * statement tree depth-first without recursion. Walker keeps a stack of Steps. Entering a
 * statement pushes its leave step and then its children in reverse, so the visitor sees Enter, the
 * children in order, then Leave. Blocks get EnterBlock and LeaveBlock the same way, and their
 * statements are taken one at a time. A visitor returning false skips a node's children, Stopped
 * ends the walk, and an interrupt check is polled every kInterruptPollStatements statements
 * entered; FindExpression searches expressions alone in the same preorder.
 */
#include "qasm/syntax/tree_walk.hpp"

#include "qasm/syntax/lexer.hpp"

namespace zentrix::qasm_syntax {

namespace {

// Null pointers are skipped, so an absent optional part adds no child.
void AppendExpression(const ExpressionPtr& expression, std::vector<TreeChild>& children) {
  if (expression) children.emplace_back(expression.get());
}

void AppendExpressions(const std::vector<ExpressionPtr>& expressions, std::vector<TreeChild>& children) {
  for (const ExpressionPtr& expression : expressions) AppendExpression(expression, children);
}

void AppendType(const TypePtr& type, std::vector<TreeChild>& children) {
  if (type) children.emplace_back(type.get());
}

// Parameter types come first, then the return type; parameter names are text, not nodes, so they
// are not children.
void AppendSignature(const Signature& signature, std::vector<TreeChild>& children) {
  for (const Parameter& parameter : signature.parameters) AppendType(parameter.type, children);
  AppendType(signature.return_type, children);
}

// The order of appending is the order of visiting, so a declaration's type is visited before its
// initializer.
struct StatementChildren {
  std::vector<TreeChild>& children;

  void operator()(const Declaration& s) const {
    AppendType(s.type, children);
    AppendExpression(s.initializer, children);
  }
  void operator()(const AliasStatement& s) const { AppendExpression(s.value, children); }
  void operator()(const AssignmentStatement& s) const {
    AppendExpression(s.target, children);
    AppendExpression(s.value, children);
  }
  void operator()(const ExpressionStatement& s) const { AppendExpression(s.expression, children); }
  // Modifier arguments come first, then parameters, the duration and the operands, the same order
  // the printer writes a gate call in.
  void operator()(const GateCall& s) const {
    for (const GateModifier& modifier : s.modifiers) AppendExpression(modifier.argument, children);
    AppendExpressions(s.parameters, children);
    AppendExpression(s.duration, children);
    AppendExpressions(s.operands, children);
  }
  void operator()(const MeasureStatement& s) const {
    AppendExpression(s.operand, children);
    AppendExpression(s.target, children);
  }
  void operator()(const ResetStatement& s) const { AppendExpression(s.operand, children); }
  void operator()(const BarrierStatement& s) const { AppendExpressions(s.operands, children); }
  // Only the body is a child: a gate's parameter and qubit names are text.
  void operator()(const GateDefinition& s) const { children.emplace_back(&s.body); }
  void operator()(const SubroutineDefinition& s) const {
    AppendSignature(s.signature, children);
    children.emplace_back(&s.body);
  }
  void operator()(const ExternDeclaration& s) const { AppendSignature(s.signature, children); }
  void operator()(const IfStatement& s) const {
    AppendExpression(s.condition, children);
    children.emplace_back(&s.then_body);
    // The else block comes after the then block, and only when there is one.
    if (s.else_body) children.emplace_back(&*s.else_body);
  }
  void operator()(const ForStatement& s) const {
    AppendType(s.variable_type, children);
    AppendExpression(s.iterable, children);
    children.emplace_back(&s.body);
  }
  void operator()(const WhileStatement& s) const {
    AppendExpression(s.condition, children);
    children.emplace_back(&s.body);
  }
  void operator()(const SwitchStatement& s) const {
    AppendExpression(s.subject, children);
    // Each case's values are followed directly by its body, so the walk finishes one case before
    // starting the next.
    for (const SwitchCase& option : s.cases) {
      AppendExpressions(option.values, children);
      children.emplace_back(&option.body);
    }
  }
  void operator()(const ReturnStatement& s) const { AppendExpression(s.value, children); }
  void operator()(const BoxStatement& s) const {
    AppendExpression(s.duration, children);
    children.emplace_back(&s.body);
  }
  void operator()(const PrintStatement& s) const { AppendExpressions(s.arguments, children); }
  void operator()(const BlockStatement& s) const { children.emplace_back(&s.block); }
  void operator()(const PassedOverStatement& s) const {
    AppendExpression(s.duration, children);
    AppendExpressions(s.operands, children);
  }
  // Forms without children: version, include, jumps, pragmas.
  template <class Leaf>
  void operator()(const Leaf&) const {}
};

struct ExpressionChildren {
  std::vector<TreeChild>& children;

  void operator()(const UnaryExpression& e) const { AppendExpression(e.operand, children); }
  void operator()(const BinaryExpression& e) const {
    AppendExpression(e.left, children);
    AppendExpression(e.right, children);
  }
  void operator()(const RangeExpression& e) const {
    AppendExpression(e.start, children);
    AppendExpression(e.step, children);
    AppendExpression(e.end, children);
  }
  void operator()(const BraceList& e) const { AppendExpressions(e.elements, children); }
  void operator()(const IndexExpression& e) const {
    AppendExpression(e.target, children);
    AppendExpressions(e.indices, children);
  }
  // A call's name is text, so only its arguments are children.
  void operator()(const CallExpression& e) const { AppendExpressions(e.arguments, children); }
  void operator()(const CastExpression& e) const {
    AppendType(e.type, children);
    AppendExpression(e.operand, children);
  }
  void operator()(const MeasureExpression& e) const { AppendExpression(e.operand, children); }
  // Every literal, identifier, hardware qubit and unreadable expression lands here. A non-template
  // overload wins when both match, so the forms above keep their own handling.
  template <class Leaf>
  void operator()(const Leaf&) const {}
};

// One step of the walk: a node to visit, or the end of a statement or block.
struct LeaveStatement {
  const Statement* statement;
};
struct LeaveBlock {
  const Block* block;
};
// The statements of a list from `next` on, taken one at a time: the stack
// holds the statements being walked, not every statement of a long list.
struct StatementsFrom {
  const std::vector<StatementPtr>* statements;
  // The index of the statement still to walk; when it equals the list's size, the list is done.
  std::size_t next;
};
using Step = std::variant<const Statement*, const Expression*, const TypeNode*, std::pair<const Block*, const Statement*>,
                          LeaveStatement, LeaveBlock, StatementsFrom>;

// children_ is one scratch buffer shared by every node: each handler clears it, fills it and
// copies it onto steps_ before the next node can reuse it.
class Walker {
 public:
  Walker(TreeVisitor& visitor, const std::function<bool()>& interrupt_check)
      : visitor_(visitor), interrupt_check_(interrupt_check) {}

  void Run(const std::vector<StatementPtr>& statements) {
    PushStatements(statements);
    // A Stopped visitor ends the loop with steps still on the stack, so the Leave and LeaveBlock
    // calls of open statements and blocks are never made.
    while (!steps_.empty() && !visitor_.Stopped()) {
      // The step is copied before pop_back because the visit pushes onto steps_, which would leave
      // a reference into the vector dangling.
      const Step step = steps_.back();
      steps_.pop_back();
      std::visit(*this, step);
    }
  }

  void operator()(const Statement* statement) {
    // Counted only when a check is given; with N statements per poll, the check runs on statement
    // N, 2N and so on.
    if (interrupt_check_ && ++entered_ % kInterruptPollStatements == 0) PollInterrupt(interrupt_check_);
    // A refused statement gets neither its children nor a Leave call.
    if (!visitor_.Enter(*statement)) return;
    // Pushed before the children, so it comes off after all of them.
    steps_.emplace_back(LeaveStatement{statement});
    children_.clear();
    AppendChildren(*statement, children_);
    PushChildren(statement);
  }
  // Expressions and types have no leave step. Passing nullptr as the owner is harmless, because
  // their children are never blocks.
  void operator()(const Expression* expression) {
    if (!visitor_.Visit(*expression)) return;
    children_.clear();
    AppendChildren(*expression, children_);
    PushChildren(nullptr);
  }
  void operator()(const TypeNode* type) {
    if (!visitor_.Visit(*type)) return;
    children_.clear();
    AppendChildren(*type, children_);
    PushChildren(nullptr);
  }
  void operator()(std::pair<const Block*, const Statement*> block) {
    visitor_.EnterBlock(*block.first, *block.second);
    steps_.emplace_back(LeaveBlock{block.first});
    // LeaveBlock sits below the block's statements, so it runs once they have all been walked.
    PushStatements(block.first->statements);
  }
  void operator()(LeaveStatement leave) { visitor_.Leave(*leave.statement); }
  void operator()(LeaveBlock leave) { visitor_.LeaveBlock(*leave.block); }
  // For statements a and b: popping {0} pushes {1}, then a. a and everything under it finish
  // before {1} is popped, which pushes {2}, then b. Popping {2} finds it equal to the size and
  // ends the list, so the stack holds one cursor per open list.
  void operator()(StatementsFrom list) {
    if (list.next == list.statements->size()) return;
    steps_.emplace_back(StatementsFrom{list.statements, list.next + 1});
    steps_.emplace_back((*list.statements)[list.next].get());
  }

 private:
  void PushStatements(const std::vector<StatementPtr>& statements) { steps_.emplace_back(StatementsFrom{&statements, 0}); }
  // Pushed last first, so that the first comes off the stack first.
  void PushChildren(const Statement* owner) {
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
      if (const auto* block = std::get_if<const Block*>(&*child)) {
        steps_.emplace_back(std::make_pair(*block, owner));
      } else if (const auto* expression = std::get_if<const Expression*>(&*child)) {
        steps_.emplace_back(*expression);
      } else {
        steps_.emplace_back(std::get<const TypeNode*>(*child));
      }
    }
  }

  TreeVisitor& visitor_;
  // Held by reference, so the function must outlive the walker, as WalkTree's own parameter does.
  const std::function<bool()>& interrupt_check_;
  std::size_t entered_ = 0;
  std::vector<Step> steps_;
  std::vector<TreeChild> children_;
};

}  // namespace

void AppendChildren(const Statement& statement, std::vector<TreeChild>& children) {
  std::visit(StatementChildren{children}, statement.node);
}

void AppendChildren(const Expression& expression, std::vector<TreeChild>& children) {
  std::visit(ExpressionChildren{children}, expression.node);
}

// Designator, element type, dimensions, then the dimension count, each only when present.
void AppendChildren(const TypeNode& type, std::vector<TreeChild>& children) {
  AppendExpression(type.designator, children);
  AppendType(type.element, children);
  AppendExpressions(type.dimensions, children);
  AppendExpression(type.dim_count, children);
}

void WalkTree(const std::vector<StatementPtr>& statements, TreeVisitor& visitor,
              const std::function<bool()>& interrupt_check) {
  Walker(visitor, interrupt_check).Run(statements);
}

// Preorder, left to right: a node is tested with found before its children. A false descend skips
// the node's children, but the node itself is still tested. Only expression children are followed,
// so expressions inside a cast's type are never searched. Returns nullptr when nothing matches.
const Expression* FindExpression(const Expression& expression, const std::function<bool(const Expression&)>& found,
                                 const std::function<bool(const Expression&)>& descend) {
  std::vector<const Expression*> pending{&expression};
  std::vector<TreeChild> children;
  while (!pending.empty()) {
    const Expression* at = pending.back();
    pending.pop_back();
    if (found(*at)) return at;
    if (!descend(*at)) continue;
    children.clear();
    AppendChildren(*at, children);
    // Pushed in reverse so that the leftmost child is popped, and tested, first.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (const auto* operand = std::get_if<const Expression*>(&*child)) pending.push_back(*operand);
    }
  }
  return nullptr;
}

}  // namespace zentrix::qasm_syntax
