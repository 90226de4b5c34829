#include "qasm/syntax/tree_release.hpp"

#include <utility>

#include "foundation/background_release.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/lexer.hpp"

namespace zentrix::qasm_syntax {

void ReleaseTree(std::shared_ptr<const SyntaxTree> tree, const std::function<bool()>& interrupt_check) {
  if (!tree || !interrupt_check || tree.use_count() != 1) return;
  // The tree was made mutable and is held as const: its last holder may take it apart.
  std::vector<StatementPtr>& statements = const_cast<SyntaxTree&>(*tree).statements;
  while (!statements.empty()) {
    for (size_t k = 0; k < kInterruptPollStatements && !statements.empty(); ++k) statements.pop_back();
    if (interrupt_check()) {
      ReleaseInBackground(std::move(tree));
      throw QASMInterrupt();
    }
  }
}

}  // namespace zentrix::qasm_syntax
