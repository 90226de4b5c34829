// One walk over a syntax tree. Its default visits every child of a node:
// the expressions and types a statement holds, then its blocks, in source
// order; a statement form that holds a block is walked wherever the walk is
// used, with no walker to teach about it.
#pragma once
#include <functional>
#include <variant>
#include <vector>

#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_syntax {

// A child of a node, in the order the walk visits it.
using TreeChild = std::variant<const Expression*, const TypeNode*, const Block*>;

// The direct children of a node, appended to `children` in source order.
void AppendChildren(const Statement& statement, std::vector<TreeChild>& children);
void AppendChildren(const Expression& expression, std::vector<TreeChild>& children);
void AppendChildren(const TypeNode& type, std::vector<TreeChild>& children);

// The first expression in source order within `expression`, itself
// included, that `found` accepts, entering only the nodes `descend` accepts;
// or null. Walked with a stack of its own: an operator chain may be long.
const Expression* FindExpression(const Expression& expression, const std::function<bool(const Expression&)>& found,
                                 const std::function<bool(const Expression&)>& descend);

// What a walk does at each node. A hook returning false skips the node's
// children; Stop() ends the walk.
class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  virtual bool Enter(const Statement&) { return true; }
  // After the statement's children.
  virtual void Leave(const Statement&) {}
  // `owner` is the statement holding the block.
  virtual void EnterBlock(const Block&, const Statement& /*owner*/) {}
  virtual void LeaveBlock(const Block&) {}
  virtual bool Visit(const Expression&) { return true; }
  virtual bool Visit(const TypeNode&) { return true; }
  virtual bool Stopped() const { return false; }
};

// The walk keeps its own stack: an else-if chain nests as deep as it is
// long, and no source may exhaust the thread's stack. interrupt_check, when
// set, is asked every kInterruptPollStatements statements entered (true stops
// the walk with QASMInterrupt): a walk over a long program takes seconds.
void WalkTree(const std::vector<StatementPtr>& statements, TreeVisitor& visitor,
              const std::function<bool()>& interrupt_check = {});

}  // namespace zentrix::qasm_syntax
