#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/registers.hpp"
#include "qasm/indexed_name.hpp"
#include "qasm/qasm_variable.hpp"
#include "qasm/symbol_table.hpp"

namespace zentrix {

// A qubit register or qubit alias known to one scope level.
struct QubitRegisterEntry {
  std::string name;
  int64_t size = 0;
  // The register behind the entry (shared with the circuit); null for
  // subroutine parameters and aliases.
  QuantumRegisterPtr quantumRegister;  // NOLINT(readability-identifier-naming)
  bool isAlias = false;  // NOLINT(readability-identifier-naming)
  std::vector<IndexedName> aliasParts;  // NOLINT(readability-identifier-naming)
};

// One level of the scope stack; level 0 is the global level. A level owns its
// variables, so it is moved, never copied. Names are found by hash; the
// shadowing and scope-exit rules are those of symbol_table.hpp.
struct QASMScope {
  SymbolTable<QubitRegisterEntry> qubitRegisters;  // NOLINT(readability-identifier-naming)
  SymbolTable<std::unique_ptr<QASMVariable>> variables;
  bool isSubroutineScope = false;  // NOLINT(readability-identifier-naming)

  QASMScope() = default;
  QASMScope(QASMScope&&) noexcept = default;
  QASMScope& operator=(QASMScope&&) noexcept = default;
  QASMScope(const QASMScope&) = delete;
  QASMScope& operator=(const QASMScope&) = delete;

  // Empties the level before it is dropped: its variables are freed and its
  // qubit entries dropped. Registers live on while a circuit still holds them.
  void Release();
};

}  // namespace zentrix
