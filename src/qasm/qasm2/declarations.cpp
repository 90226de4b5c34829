/*
 * Reads what an OpenQASM 2 program declares in one pass over its statements: the version header,
 * the built-in include flag, the qreg and creg registers and the gate definitions, stopping at the
 * first refusal. Declarations keeps one name index over registers and gates, so a name can be
 * declared once across all three kinds. It also keeps running qubit and bit totals, which are
 * checked after each register is added. Every lookup goes through that index and checks the kind,
 * and IndexValue reads both sizes and indices as 32-bit decimal values.
 */
#include "qasm/qasm2/declarations.hpp"

#include <charconv>

#include "circuit/qelib1_gates.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2/gate_word_application.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix::qasm2_import {

namespace {

namespace syntax = qasm_syntax;
using Failure = std::optional<syntax::SyntaxDiagnostic>;

// A refusal with a code and a place only; the reports that need words build the diagnostic
// themselves.
Failure At(int32_t code, syntax::SourceSpan span) { return syntax::SyntaxDiagnostic{code, span, {}}; }

// The declared size: decimal digits that fit a 32-bit signed count.
std::optional<int64_t> RegisterSize(const syntax::TypeNode& type) {
  // A register written without a size, as in "qreg q;", gives no value and is refused.
  return type.designator ? IndexValue(*type.designator) : std::nullopt;
}

// A word of the language other than "e" and "E" names no gate (unless the
// source declares a built-in with its counts) and no register, unless it is a
// gate word that OpenQASM 2 itself and qelib1.inc leave free (other tools name
// registers r, cs, ...).
bool IsKeyword(std::string_view name) {
  // "e" and "E" pass this check, so they may name registers and gates.
  return name != "e" && name != "E" && FindQASMKeyword(name, kQASM2Dialect) != nullptr;
}
bool IsReservedWord(std::string_view name) { return IsKeyword(name) && !IsQasm2FreeGateWord(name); }

// The register totals are bounded at the declaration that passes them, so a
// program of many declarations is refused there, not after reading them all.
// The report is the circuit's range error, as a circuit made over them would give.
Failure CheckRegisterTotal(bool quantum, const syntax::Declaration& declaration, const Declarations& declarations) {
  // Runs after the register is added, so the total already includes it and the first declaration
  // to pass the bound is the one reported.
  if (quantum && declarations.TotalQubits() > QASMCommon::kMaxQubits) {
    return syntax::SyntaxDiagnostic{qasm_code::kNumberOutOfRange, declaration.name.span,
                                    "Invalid number of qubits passed."};
  }
  if (!quantum && declarations.TotalClbits() > QASMCommon::kMaxClbits) {
    return syntax::SyntaxDiagnostic{qasm_code::kNumberOutOfRange, declaration.name.span,
                                    "Invalid number of classical bits passed."};
  }
  return std::nullopt;
}

Failure CollectRegister(const syntax::Declaration& declaration, Declarations& declarations) {
  const bool quantum = declaration.type->kind == syntax::TypeKind::Qreg;
  // The word is checked before duplicates, so a reserved name is reported as an identifier error
  // even if it is also declared twice.
  if (IsReservedWord(declaration.name.text)) return At(qasm_code::kIdentifierExpected, declaration.name.span);
  if (declarations.NameTaken(declaration.name.text)) return At(qasm_code::kDuplicateDefinition, declaration.name.span);
  const std::optional<int64_t> size = RegisterSize(*declaration.type);
  if (!size) {
    // The report stands at the size when one is written, else at the register's name.
    const syntax::SourceSpan at = declaration.type->designator ? declaration.type->designator->span : declaration.name.span;
    return At(qasm_code::kNonNegativeIntegerExpected, at);
  }
  if (quantum) {
    // The register is recorded before the total check, so a refused register stays in
    // declarations; CollectDeclarations stops on the failure anyway.
    declarations.AddQuantum({declaration.name.text, *size});
  } else {
    declarations.AddClassical({declaration.name.text, *size});
  }
  return CheckRegisterTotal(quantum, declaration, declarations);
}

// A built-in word outside qelib1.inc that a source may declare with the built-in's counts.
const GateWord* DeclarableBuiltin(const syntax::GateDefinition& gate) {
  if (!IsQasm2FreeGateWord(gate.name.text)) return nullptr;
  const GateWord* word = FindGateWord(gate.name.text);
  if (word == nullptr) return nullptr;
  const QASM2Application application = ApplicationOf(*word);
  // Only words applied with fixed counts or as a delay can be declared by the source.
  const bool fixed = application == QASM2Application::Fixed || application == QASM2Application::Delay;
  return fixed ? word : nullptr;
}

Failure CollectGate(const syntax::GateDefinition& gate, Declarations& declarations) {
  const GateWord* builtin = DeclarableBuiltin(gate);
  // A keyword passes only as a declarable built-in; any other keyword is refused at its name.
  if (builtin == nullptr && IsKeyword(gate.name.text)) return At(qasm_code::kIdentifierExpected, gate.name.span);
  if (declarations.NameTaken(gate.name.text)) return At(qasm_code::kDuplicateDefinition, gate.name.span);
  // A declared built-in must give exactly the built-in's qubit and value counts; a mismatch is
  // refused with the same code as a keyword.
  if (builtin != nullptr &&
      (gate.qubits.size() != WordQubitCount(*builtin) || gate.parameters.size() != WordValueCount(*builtin))) {
    return At(qasm_code::kIdentifierExpected, gate.name.span);
  }
  // Both flags start false.
  declarations.AddGate({&gate, builtin, false, false});
  return std::nullopt;
}

Failure CollectHeader(const syntax::VersionStatement& version, const syntax::Statement& statement,
                      Declarations& declarations) {
  // Only "2.0" sets the header flag. Another version is refused before a 2.0 header and passes
  // after one: "OPENQASM 3.0;" as the first statement gives kNotQasm2Compliant.
  if (version.version == "2.0") {
    declarations.header_seen = true;
  } else if (!declarations.header_seen) {
    return At(qasm_code::kNotQasm2Compliant, statement.span);
  }
  return std::nullopt;
}

}  // namespace

const Declarations::Named* Declarations::Lookup(std::string_view name, NameKind kind) const {
  const auto found = names_.find(name);
  // A name of another kind gives null, so FindQuantum on a creg name finds nothing.
  return found != names_.end() && found->second.kind == kind ? &found->second : nullptr;
}

const RegisterEntry* Declarations::FindQuantum(std::string_view name) const {
  const Named* named = Lookup(name, NameKind::Quantum);
  // The stored index is the entry's position, since the lists are only appended to.
  return named != nullptr ? &quantum[named->index] : nullptr;
}

const RegisterEntry* Declarations::FindClassical(std::string_view name) const {
  const Named* named = Lookup(name, NameKind::Classical);
  return named != nullptr ? &classical[named->index] : nullptr;
}

DeclaredGate* Declarations::FindGate(std::string_view name) {
  const Named* named = Lookup(name, NameKind::Gate);
  return named != nullptr ? &gates[named->index] : nullptr;
}

bool Declarations::NameTaken(std::string_view name) const { return names_.find(name) != names_.end(); }

// Compares vocabulary rows by address, not by name.
bool Declarations::BuiltinDeclared(const GateWord& word) const { return declared_builtins_.contains(&word); }

// A name is declared once (the collection refuses a second), so the index keeps the first.
void Declarations::AddQuantum(RegisterEntry entry) {
  // The index is the size before push_back, so it is the new entry's position.
  names_.try_emplace(entry.name, Named{NameKind::Quantum, quantum.size()});
  // Summed in 64 bits, so many 32-bit sizes add up without wrapping before CheckRegisterTotal
  // compares them.
  total_qubits_ += entry.size;
  quantum.push_back(std::move(entry));
}

void Declarations::AddClassical(RegisterEntry entry) {
  names_.try_emplace(entry.name, Named{NameKind::Classical, classical.size()});
  total_clbits_ += entry.size;
  classical.push_back(std::move(entry));
}

void Declarations::AddGate(DeclaredGate gate) {
  names_.try_emplace(gate.definition->name.text, Named{NameKind::Gate, gates.size()});
  if (gate.builtin != nullptr) declared_builtins_.insert(gate.builtin);
  // Keeps a pointer to the definition in the statement tree, not a copy of it.
  gates.push_back(gate);
}

std::optional<int64_t> IndexValue(const syntax::Expression& index) {
  const auto* literal = index.As<syntax::IntegerLiteral>();
  // Only base-10 literals count; a literal in any other base is refused.
  if (literal == nullptr || literal->base != 10) return std::nullopt;
  int32_t value = 0;
  const std::string& digits = literal->digits;
  // Parsed into an int32_t, so "2147483648" is out of range and gives no value, and any character
  // after the digits is refused; "007" reads as 7.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

RegisterOperand RegisterOperandOf(const syntax::Expression& operand) {
  const auto* indexed = operand.As<syntax::IndexExpression>();
  // For "q[0]" the name is q and indexed is set; for "q" indexed is null. A target that is no
  // identifier leaves name null.
  const syntax::Expression& name = indexed != nullptr ? *indexed->target : operand;
  return {name.As<syntax::Identifier>(), indexed, name.span};
}

std::optional<qasm_syntax::SyntaxDiagnostic> CollectDeclarations(
    const std::vector<qasm_syntax::StatementPtr>& statements, Declarations& declarations,
    const std::function<bool()>& interrupt_check) {
  size_t read = 0;
  for (const syntax::StatementPtr& statement : statements) {
    // The check is asked at every kInterruptInterval-th statement; the counter moves only when a
    // check is given.
    if (interrupt_check && ++read % qasm_execution::kInterruptInterval == 0 && interrupt_check()) throw QASMInterrupt();
    Failure failure;
    if (const auto* version = statement->As<syntax::VersionStatement>()) {
      failure = CollectHeader(*version, *statement, declarations);
    } else if (const auto* include = statement->As<syntax::IncludeStatement>()) {
      // Once a built-in include is seen the flag stays true.
      declarations.qelib1_included |= include->built_in;
    } else if (const auto* declaration = statement->As<syntax::Declaration>()) {
      failure = CollectRegister(*declaration, declarations);
    } else if (const auto* gate = statement->As<syntax::GateDefinition>()) {
      failure = CollectGate(*gate, declarations);
    }
    if (failure) return failure;
  }
  return std::nullopt;
}

}  // namespace zentrix::qasm2_import
