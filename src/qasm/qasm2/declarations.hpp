// What an OpenQASM 2 program declares, read from its tree before any statement
// runs: the header, the standard include, the registers and the gates.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// The lists are filled through Add*, which keep the name index and the
// register totals, so that a program of many declarations reads in linear time.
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
  int64_t TotalQubits() const { return total_qubits_; }
  int64_t TotalClbits() const { return total_clbits_; }

  void AddQuantum(RegisterEntry entry);
  void AddClassical(RegisterEntry entry);
  void AddGate(DeclaredGate gate);

 private:
  enum class NameKind : uint8_t { Quantum, Classical, Gate };
  struct Named {
    NameKind kind;
    size_t index;
  };
  const Named* Lookup(std::string_view name, NameKind kind) const;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, Named, NameHash, std::equal_to<>> names_;
  std::unordered_set<const GateWord*> declared_builtins_;
  int64_t total_qubits_ = 0;
  int64_t total_clbits_ = 0;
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
// that is no 32-bit count, a register that takes the qubit or classical-bit
// totals past their bounds) is returned. interrupt_check, when given, is asked
// now and then and stops the reading (QASMInterrupt) when it says so.
std::optional<qasm_syntax::SyntaxDiagnostic> CollectDeclarations(
    const std::vector<qasm_syntax::StatementPtr>& statements, Declarations& declarations,
    const std::function<bool()>& interrupt_check = {});

}  // namespace zentrix::qasm2_import
