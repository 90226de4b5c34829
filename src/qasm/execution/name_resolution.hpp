// The resolve pass: before anything runs, every name of an OpenQASM 3
// program is bound to its declaration and the language's rules on names,
// types and where a statement may stand are checked over the whole tree,
// branches never taken and bodies never called included. A fault is the
// numbered diagnostic a run gives for it, at its token.
#pragma once
#include <functional>
#include <memory>

#include "qasm/execution/checked.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_execution {

struct ResolvedProgram {
  // The first fault in source order, refused before the program runs.
  Checked<bool> refusal = true;
  // A value that does not parse: a run reports it when the statement reads
  // it, after the statements before it have run; one no run reaches is
  // refused after the run.
  Checked<bool> after_run = true;
  // What each name in the tree binds to, by its id; shared by the runs of
  // the program as the tree is.
  std::shared_ptr<const NameSlots> slots = std::make_shared<const NameSlots>();
};

// interrupt_check is asked as WalkTree asks it.
ResolvedProgram ResolveProgram(const qasm_syntax::SyntaxTree& tree, const ProgramDefinitions& definitions,
                               const std::function<bool()>& interrupt_check = {});

}  // namespace zentrix::qasm_execution
