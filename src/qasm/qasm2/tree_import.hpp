// An OpenQASM 2 import over the program's tree: the declarations, the checks
// before the circuit is made, the circuit over the declared registers and one
// walk over the statements.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qasm/qasm2/tree_walker.hpp"
#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm2_import {

struct ImportSettings {
  bool strict = false;
  bool from_file = false;    // the strict check names the include only for a text
  std::string circuit_name;  // empty: the circuit's default name
  // Asked now and then while declarations are read and statements walked; true stops the import (QASMInterrupt).
  std::function<bool()> interrupt_check;
};

// A refusal made before the circuit exists, reported by its own text without a source line.
struct EntryRefusal {
  int32_t code = 0;
  std::string text;
};

struct ImportOutcome {
  std::unique_ptr<QuantumCircuit> circuit;  // null on failure: no partly built circuit survives
  std::optional<Diagnostic> failure;        // a refusal at a place in the source
  std::optional<EntryRefusal> refusal;
  bool before_walk = false;  // the failure lies in the declarations
};

// Register totals past their bounds are a failure at the declaration that
// passes them (code 23 with the circuit's range-error text as its detail),
// before any register is made.
ImportOutcome ImportTree(const qasm_syntax::SyntaxTree& tree, const ImportSettings& settings,
                         const GateWordHook& hook = {});

}  // namespace zentrix::qasm2_import
