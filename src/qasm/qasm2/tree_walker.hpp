// One walk over an OpenQASM 2 program's tree that applies its statements to
// the circuit built from its declarations: gate words, user gates, barrier,
// reset, measure and conditions. The first failure ends the walk as one
// diagnostic (code and span).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "qasm/execution/checked.hpp"
#include "qasm/qasm2/declarations.hpp"
#include "qasm/qasm2/formal_parameters.hpp"
#include "qasm/user_gate_expansion.hpp"

namespace zentrix {

class Gate;
class QuantumCircuit;

namespace qasm2_import {

using qasm_execution::Checked;
using Diagnostic = qasm_syntax::SyntaxDiagnostic;
using Failure = std::optional<Diagnostic>;

// The point after a token, where a report about it stands.
qasm_syntax::SourceSpan After(const qasm_syntax::SourceSpan& token);

// The classical condition of a statement: none when register_name is empty;
// clbit -1 compares the whole register, else that circuit-wide classical bit.
struct Condition {
  std::string register_name;
  int64_t clbit = -1;
  uint64_t value = 0;
  std::vector<uint64_t> high_words;  // bits 64 and up of a value compared with a register that wide

  bool IsSet() const { return !register_name.empty(); }
};

// One operand of a statement, as a run of the statement's list of qubits (or
// bits): a whole register (its qubits in order) or one qubit.
struct Operand {
  size_t first = 0;
  size_t count = 0;
  bool whole_register = false;
};

// A call with its values and operands made concrete. The operands' qubits
// share one list, so that resolving a call makes no list per operand.
struct ResolvedCall {
  const qasm_syntax::Name* name = nullptr;
  qasm_syntax::SourceSpan end;  // where a report about running it stands
  std::vector<double> params;
  std::vector<int64_t> qubits;  // every operand's qubits, in operand order
  std::vector<Operand> operands;

  bool HasWholeRegister() const;
};

// The formal names of the user gate being expanded, bound to the call's values and qubits.
struct GateFrame {
  const qasm_syntax::GateDefinition* gate = nullptr;
  std::span<const double> values;
  std::span<const int64_t> qubits;
  qasm_syntax::SourceSpan end;  // of the call being expanded
};

using GateWordHook = std::function<std::unique_ptr<Gate>(QuantumCircuit&, const GateWord&,
                                                         std::span<const int64_t>, std::span<const double>)>;

class TreeWalker {
 public:
  TreeWalker(Declarations& declarations, QuantumCircuit& circuit) : declarations_(declarations), circuit_(circuit) {}

  Failure Walk(const std::vector<qasm_syntax::StatementPtr>& statements);

  // Replaces the circuit's gate methods for every gate word (tests record with it).
  GateWordHook gate_word_hook;
  // Bytes of the budget spent before the walk (the program's tree).
  uint64_t held_bytes = 0;
  // Asked once every kInterruptInterval statements walked (expansions' included); true stops the walk (QASMInterrupt).
  std::function<bool()> interrupt_check;

  // What one expansion of a user gate spends of the element budget: `elements`
  // are its instructions and expansions (itself included); `charge` counts each
  // of them once more for every expansion it lies within, so nesting, which
  // multiplies what a short source makes, spends the budget faster.
  struct ExpansionCharge {
    uint64_t elements = 0;
    uint64_t charge = 0;
  };
  ExpansionCharge ChargeOf(const qasm_syntax::GateDefinition& gate, size_t depth = 0);

 private:
  // end: the point after the statement (of an if, after the whole if).
  Failure WalkStatement(const qasm_syntax::Statement& statement, const Condition& condition,
                        qasm_syntax::SourceSpan end);
  Failure WalkIf(const qasm_syntax::IfStatement& branch, const qasm_syntax::Statement& statement);
  static Failure HeldFault(const qasm_syntax::ExpressionStatement& held);
  Failure WalkMeasure(const qasm_syntax::MeasureStatement& measure, const Condition& condition,
                      qasm_syntax::SourceSpan end);
  Failure WalkReset(const qasm_syntax::ResetStatement& reset, const Condition& condition, qasm_syntax::SourceSpan end);
  Failure WalkBarrier(const qasm_syntax::BarrierStatement& barrier, const GateFrame* frame,
                      qasm_syntax::SourceSpan end);
  Failure WalkGateDefinition(const qasm_syntax::GateDefinition& definition);
  Failure CheckBody(const qasm_syntax::GateDefinition& gate);
  Failure CheckBodyOperand(const qasm_syntax::GateDefinition& gate, const qasm_syntax::Expression& operand) const;
  Failure WalkCall(const qasm_syntax::GateCall& call, const Condition& condition, const GateFrame* frame,
                   qasm_syntax::SourceSpan end);

  // Operands and values, in the frame of a user gate's body or at the top
  // level. An operand's qubits (or bits) are appended to `into`.
  Checked<Operand> ResolveOperand(const qasm_syntax::Expression& operand, const GateFrame* frame,
                                  std::vector<int64_t>& into) const;
  Checked<int64_t> ResolveIndexed(const qasm_syntax::IndexExpression& indexed, qasm_syntax::SourceSpan span) const;
  // The classical bits a measurement writes: a whole register, or one bit when one qubit is measured.
  Checked<Operand> ResolveClbits(const qasm_syntax::Expression& target, bool whole_register,
                                 std::vector<int64_t>& into) const;
  // The call's parameter values, appended to `into`.
  Failure EvaluateParameters(const qasm_syntax::GateCall& call, const GateFrame* frame, std::vector<double>& into);
  Checked<Condition> ResolveCondition(const qasm_syntax::Expression& condition) const;

  // A resolved call: a user gate's expansion or a gate word's gates.
  Failure Apply(const ResolvedCall& call, const Condition& condition);
  Failure ApplyWord(const GateWord& word, const ResolvedCall& call, const Condition& condition);
  Failure ApplyFixed(const GateWord& word, const ResolvedCall& call, const Condition& condition);
  Failure ApplyBroadcast(const GateWord& word, const ResolvedCall& call, const Condition& condition);
  Failure Append(const GateWord& word, std::span<const int64_t> qubits, std::span<const double> params,
                 const Condition& condition, qasm_syntax::SourceSpan span);
  Failure ApplyCondition(Gate& gate, const Condition& condition, qasm_syntax::SourceSpan end);
  Failure Expand(DeclaredGate* gate, const ResolvedCall& call, const Condition& condition);
  Failure ExpandBody(const qasm_syntax::GateDefinition& gate, const GateFrame& frame, const Condition& condition);

  // The elements the program holds so far.
  uint64_t UsedElements() const;
  // The instructions the byte budget leaves room for beside the tree.
  uint64_t InstructionsInBudget() const;
  // Whether `more` elements fit the program's element budget.
  bool WithinBudget(uint64_t more) const;
  // The refusal of a gate past the budget: E3 naming it where the program's
  // bytes bound it, else E23 (its element bounds).
  Failure RefuseBeyondBudget(qasm_syntax::SourceSpan span) const;
  void DecideBuiltin(DeclaredGate& gate);
  void CheckInterrupt();

  Declarations& declarations_;
  QuantumCircuit& circuit_;
  // Evaluates parameters, with the formal parameters of the gates being expanded in scope.
  qasm_execution::ExecutionContext values_ = Qasm2ValueContext();
  ExpansionStack expansion_stack_;
  // The call being resolved at each depth of expansion, kept from call to call
  // so that its lists, once grown, make no allocation per call; a deque keeps
  // the shallower ones in place while deeper ones are added.
  std::deque<ResolvedCall> call_buffers_;
  size_t call_depth_ = 0;
  struct KnownCharge {
    ExpansionCharge charge;
    bool computing = false;
  };
  std::unordered_map<const qasm_syntax::GateDefinition*, KnownCharge> charges_;
  uint64_t charged_elements_ = 0;
  uint64_t element_cap_ = UINT64_MAX;
  uint64_t steps_ = 0;
};

}  // namespace qasm2_import
}  // namespace zentrix
