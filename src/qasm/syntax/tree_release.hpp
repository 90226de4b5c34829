// Freeing a program's tree takes as long as a second for megabytes of text:
// done at the end of a read, it stops for Ctrl-C as the read does.
#pragma once
#include <functional>
#include <memory>

#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_syntax {

// Frees the tree, when this is its last holder, a few thousand top-level
// statements at a time, asking interrupt_check between them; a stop heard
// meanwhile hands the rest to a thread of its own and throws QASMInterrupt.
void ReleaseTree(std::shared_ptr<const SyntaxTree> tree, const std::function<bool()>& interrupt_check);

}  // namespace zentrix::qasm_syntax
