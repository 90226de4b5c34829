// Everything a run of a program changes. The syntax tree is shared and never
// written, so that several runs (shot workers) can walk one tree at once,
// each with a context of its own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "qasm/execution/checked.hpp"
#include "qasm/execution/gate_modifiers.hpp"
#include "qasm/execution/symbol_table.hpp"
#include "qasm/qasm_program_tables.hpp"
#include "qasm/syntax/keyword_table.hpp"
#include "qasm/syntax/statement.hpp"
#include "qasm/user_gate_expansion.hpp"

namespace zentrix::qasm_execution {

// The gates and subroutines a program defines, found by one walk over the
// tree before it runs. The pointers are into the shared tree.
struct ProgramDefinitions {
  std::unordered_map<std::string, const qasm_syntax::GateDefinition*> gates;
  std::unordered_map<std::string, const qasm_syntax::SubroutineDefinition*> subroutines;
  std::unordered_map<std::string, const qasm_syntax::ExternDeclaration*> externs;
  // The subroutines that may not come back to their caller (see SubroutinesThatMayNotReturn).
  std::unordered_set<const qasm_syntax::SubroutineDefinition*> may_not_return;
};

// The definitions of a program that defines nothing.
const ProgramDefinitions& NoDefinitions();
// The slots of a tree without resolved names: every name is found by its text.
const std::shared_ptr<const NameSlots>& NoSlots();

// The quantum side as the classical executor needs it: measuring qubits
// where a value is read. Bit i of the result belongs to qubit i of the list.
using MeasureHook = std::function<Checked<qasm::ClassicalValue>(std::span<const int64_t> qubits, SourceSpan span)>;

// One application of a gate that is not the program's own: a built-in word
// (or gphase, reset, barrier) with its modifiers outermost first, its angles
// and its operands' qubits (one list per operand, before broadcasting). The
// program's own gates reach the quantum side already expanded.
struct GateApplication {
  using Modifier = WrittenModifier;
  std::string name;
  std::vector<Modifier> modifiers;
  std::vector<double> parameters;
  std::vector<std::vector<int64_t>> operands;
  SourceSpan span;
};
using GateHook = std::function<Checked<bool>(const GateApplication& application)>;

// A measurement as the circuit keeps it: qubit i into circuit bit i; the
// bits' values wait for a run.
using MeasureIntoHook =
    std::function<Checked<bool>(std::span<const int64_t> qubits, std::span<const int64_t> clbits, SourceSpan span)>;

// A register of the program's global scope, as the circuit lays it out.
struct RegisterRecord {
  std::string name;
  int64_t start = 0;  // the circuit-wide index of its first qubit or bit
  int64_t size = 0;
  bool output = false;  // an output bit register
  // Holds the collapses measured into a bit declared in a block: the circuit
  // needs its bits, but it is no register of the program and no outcome shows it.
  bool held_for_block = false;
};

// The gates work known ahead appends for certain, each counted once (see
// expanded_gate_count.hpp): by program gate, and by statement list, loop or
// subroutine. Once settled they hold for every run of one tree with the same
// inputs: the shots of a program run keep them from shot to shot.
struct GateCounts {
  std::unordered_map<const qasm_syntax::GateDefinition*, uint64_t> expansions;
  std::unordered_map<const void*, uint64_t> runs;
};

struct ExecutionOptions {
  std::vector<InputParam> inputs;
  MeasureHook measure;                   // empty: a measured value cannot be read (E83)
  GateHook gate;                         // empty: gates are checked and not applied
  MeasureIntoHook measure_into;           // empty: measurements append nothing
  // Where print statements go; empty: into ExecutionContext::printed.
  std::function<void(const std::string&)> print;
  // Where warnings go, as their full text; empty: where print statements go,
  // so that a caller without a hook still sees them.
  std::function<void(const std::string&)> warn;
  std::function<bool()> interrupt_check;  // asked once every kInterruptInterval steps
  // Spends bytes of the program's one budget for what the run holds apart
  // from its circuit (scratch circuits); false past it. Empty: no budget.
  std::function<bool(uint64_t bytes)> spend_bytes;
  // Refuses work known ahead to append more gates than what is left of that
  // budget holds (E3, with the budget's line, at span); empty: no budget.
  std::function<std::optional<Diagnostic>(uint64_t gates, SourceSpan span)> refuse_gates;
  // The bytes that budget has spent so far; empty: no budget.
  std::function<uint64_t()> spent_bytes;
  // A run stopped by its first read of a measured value still declares the
  // global registers that follow (a program run's plan of its circuit).
  bool registers_past_measured_read = false;
  // Counts kept from earlier runs of the same tree with the same inputs, which
  // this run reads and adds to; null: the run counts for itself.
  GateCounts* kept_gate_counts = nullptr;
};

inline constexpr uint64_t kInterruptInterval = 1024;

struct ExecutionContext {
  std::shared_ptr<const qasm_syntax::SyntaxTree> tree;
  // The language the expressions are read in: OpenQASM 2 knows fewer
  // built-ins, takes "%" as the IEEE remainder and nests its parameters deeper.
  qasm_syntax::Dialect dialect = qasm_syntax::Dialect::OpenQasm3;
  // The slot of each name of the tree the resolve pass bound; empty, every
  // name is found by its text.
  std::shared_ptr<const NameSlots> slots = NoSlots();
  // Held by the program's checks, which outlive the run: not copied for every shot.
  const ProgramDefinitions* definitions = &NoDefinitions();
  ExecutionOptions options;
  SymbolTable symbols;
  std::string printed;  // the text of every print statement, in order
  int64_t qubit_count = 0;
  int64_t clbit_count = 0;  // bits of the global bit registers
  std::vector<RegisterRecord> qubitRegisters;  // in declaration order  NOLINT(readability-identifier-naming)
  std::vector<RegisterRecord> bit_registers;    // the global bit registers, in declaration order
  bool physical_qubits_only = false;  // no qubit declared: $n makes the qubits
  uint64_t steps = 0;
  // The innermost statement being executed: where a run that exhausted
  // memory stopped.
  SourceSpan current_statement;
  uint32_t depth = 0;      // statements, calls and expressions being executed
  uint32_t loop_depth = 0;  // loops around the statement, inside the current definition
  // Gates whose definition the run has passed: a gate is used after it is defined.
  std::unordered_set<std::string> defined_gates;
  // Per program gate named like a built-in: whether its body computes the
  // built-in, whose own word its calls then take (decided at the first call).
  std::unordered_map<const qasm_syntax::GateDefinition*, bool> builtin_definitions;
  // stdgates.inc was included: its gate names are taken in the global scope.
  bool standard_gates_included = false;
  // The names the program applies as gates anywhere, found on first need.
  std::optional<std::unordered_set<std::string>> gate_call_names;
  // The names the program declares anywhere (variables, aliases, loop
  // variables, subroutine parameters), found on first need.
  std::optional<std::unordered_set<std::string>> declared_names;
  // Inside the expansion of an inverted program gate: every gate it applies
  // is inverted, and its body runs backwards.
  bool inverting_gates = false;
  // Inside the expansion of a controlled program gate: its control qubits,
  // outermost first, which every gate it applies takes as controls too.
  std::vector<std::pair<bool, int64_t>> gate_controls;  // negated, qubit
  // The program gates being expanded, outermost first: a gate met again among
  // them calls itself (E35).
  ExpansionStack expanding_gates;
  // Program gate bodies expanded so far: repetitions that multiply past the
  // program's bound of elements stop (E23) instead of running for ages.
  uint64_t gate_expansions = 0;
  // The gates work known ahead appends, once counted, where the options keep none.
  GateCounts gate_counts;
  // A measurement waits for a quantum side that would give its bits.
  bool measurement_pending = false;
  std::optional<qasm::ClassicalValue> return_value;
  const qasm_syntax::SubroutineDefinition* current_subroutine = nullptr;
};

// The symbol a name of the tree stands for: through the slot the resolve
// pass bound it to (FindNameBySlot: null where the slot holds no such
// declaration), or else by its text.
inline Symbol* FindNameBySlot(ExecutionContext& context, const qasm_syntax::Identifier& name) {
  const NameSlots& slots = *context.slots;
  if (name.id < slots.size() && slots[name.id].origin != nullptr) return context.symbols.AtSlot(slots[name.id]);
  return nullptr;
}

inline Symbol* FindName(ExecutionContext& context, const qasm_syntax::Identifier& name) {
  if (Symbol* symbol = FindNameBySlot(context, name)) return symbol;
  return context.symbols.Find(name.name);
}

// One more level of nesting for as long as it lives; entered false beyond the
// bound of the syntax (E48), before the native stack is at risk.
class DepthGuard {
 public:
  explicit DepthGuard(ExecutionContext& context);
  ~DepthGuard() { context_.depth -= 1; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool entered() const { return entered_; }

 private:
  ExecutionContext& context_;
  bool entered_;
};

}  // namespace zentrix::qasm_execution
