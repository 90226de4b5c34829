// Running a parsed program: the entry of the executor.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_execution {

// The gate and subroutine definitions of the program's global statements:
// one walk over the tree, before anything runs. A name defined twice is E2
// (a gate) or E108 (a subroutine). interrupt_check is asked as WalkTree asks it.
Checked<ProgramDefinitions> CollectDefinitions(const qasm_syntax::SyntaxTree& tree,
                                               const std::function<bool()>& interrupt_check = {});

struct ExecutionResult {
  std::optional<Diagnostic> diagnostic;  // none: the program ran to its end
  std::string printed;                   // when no print hook was given
  // The global variables as the program left them.
  std::unordered_map<std::string, qasm::ClassicalValue> globals;
  int64_t qubit_count = 0;
  bool physical_qubits_only = false;  // no qubit declared: $n made the qubits
  std::vector<RegisterRecord> qubitRegisters;  // NOLINT(readability-identifier-naming)
  std::vector<RegisterRecord> bit_registers;
};

// What walks over the tree find whatever a run does: the program's
// definitions, and a fault no run may reach (looked for only where the
// definitions hold). Runs that execute one tree again and again work them
// out once.
struct ProgramChecks {
  Checked<ProgramDefinitions> definitions;
  // A name or type the text alone refuses: reported before anything runs.
  Checked<bool> resolved = true;
  Checked<bool> statements = true;
  std::shared_ptr<const NameSlots> slots = std::make_shared<const NameSlots>();
};

// interrupt_check, when set, is asked now and then by each walk (QASMInterrupt stops them).
ProgramChecks CheckProgram(const qasm_syntax::SyntaxTree& tree, const std::function<bool()>& interrupt_check = {});

// One run of the tree with a context of its own; the tree is only read, so
// runs on several threads may share it.
ExecutionResult ExecuteProgram(std::shared_ptr<const qasm_syntax::SyntaxTree> tree, ExecutionOptions options);
// The same with the tree's checks already worked out.
ExecutionResult ExecuteProgram(std::shared_ptr<const qasm_syntax::SyntaxTree> tree, const ProgramChecks& checks,
                               ExecutionOptions options);

}  // namespace zentrix::qasm_execution
