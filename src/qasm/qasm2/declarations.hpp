// What an OpenQASM 2 program declares, read from its tree before any statement
// runs: the header, the standard include, the registers and the gates.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/gate_vocabulary.hpp"
#include "qasm/syntax/statement.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"

namespace zentrix::qasm2_import {

struct RegisterEntry {
  std::string name;
  int64_t size = 0;
};

// A "gate" or "opaque" declaration. A gate is known from the statement that
// defines it on; a built-in word the source declares keeps its vocabulary row.
struct DeclaredGate {
  const qasm_syntax::GateDefinition* definition = nullptr;
  const GateWord* builtin = nullptr;
  bool reached = false;
  bool replaces_builtin = false;  // a declared built-in word whose body computes another gate
};

struct Declarations {
  bool header_seen = false;
  bool qelib1_included = false;
  std::vector<RegisterEntry> quantum;
  std::vector<RegisterEntry> classical;
  std::vector<DeclaredGate> gates;  // "gate" and "opaque", in source order

  const RegisterEntry* FindQuantum(std::string_view name) const;
  const RegisterEntry* FindClassical(std::string_view name) const;
  DeclaredGate* FindGate(std::string_view name);
  bool NameTaken(std::string_view name) const;
  bool BuiltinDeclared(const GateWord& word) const;
  int64_t TotalQubits() const;
  int64_t TotalClbits() const;
};

// An index or a size as written: decimal digits that fit a 32-bit signed int.
std::optional<int64_t> IndexValue(const qasm_syntax::Expression& index);

// A register operand as written: its name, or its name with an index.
struct RegisterOperand {
  const qasm_syntax::Identifier* name = nullptr;  // null: no register name stands there
  const qasm_syntax::IndexExpression* indexed = nullptr;
  qasm_syntax::SourceSpan name_span;
};
RegisterOperand RegisterOperandOf(const qasm_syntax::Expression& operand);

// Records the declarations of statements (includes expanded) into declarations;
// the first refusal (a header of another version, a duplicate name, a size
// that is no 32-bit count) is returned.
std::optional<qasm_syntax::SyntaxDiagnostic> CollectDeclarations(
    const std::vector<qasm_syntax::StatementPtr>& statements, Declarations& declarations);

}  // namespace zentrix::qasm2_import
