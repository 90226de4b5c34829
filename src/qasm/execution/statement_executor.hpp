// Running statements: one execute routine per statement node, each in the
// file of its concept.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qasm/execution/checked.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/statement.hpp"
#include "qasm/values/classical_value.hpp"

namespace zentrix::qasm_execution {

// How a statement ended: on to the next, or a jump that the enclosing loop,
// subroutine or program takes.
enum class Flow : uint8_t { Next, Break, Continue, Return, End };

Checked<Flow> ExecuteStatement(ExecutionContext& context, const qasm_syntax::Statement& statement);
// One more step of the run: a statement, or a loop's pass (an empty body too);
// every kInterruptInterval steps the interrupt check is asked (QASMInterrupt).
void CountStep(ExecutionContext& context);
// Statements in order, in the scope that is current.
Checked<Flow> ExecuteStatements(ExecutionContext& context, const std::vector<qasm_syntax::StatementPtr>& statements);
// A block in a block scope of its own, where it declares something.
Checked<Flow> ExecuteBlock(ExecutionContext& context, const qasm_syntax::Block& block);
// Whether running the block's statements declares nothing in the block's own scope: each
// is an assignment, a gate call, a measurement, a reset, a barrier, a jump or a branch or
// loop (whose bodies have scopes of their own). Such a block needs no scope.
bool DeclaresNothing(const qasm_syntax::Block& block);

Checked<Flow> ExecuteDeclaration(ExecutionContext& context, const qasm_syntax::Declaration& declaration,
                                 SourceSpan span);
Checked<Flow> ExecuteAlias(ExecutionContext& context, const qasm_syntax::AliasStatement& alias, SourceSpan span);
Checked<Flow> ExecuteAssignment(ExecutionContext& context, const qasm_syntax::AssignmentStatement& assignment,
                                SourceSpan span);
Checked<Flow> ExecuteIf(ExecutionContext& context, const qasm_syntax::IfStatement& statement, SourceSpan span);
Checked<Flow> ExecuteWhile(ExecutionContext& context, const qasm_syntax::WhileStatement& statement);
Checked<Flow> ExecuteFor(ExecutionContext& context, const qasm_syntax::ForStatement& statement, SourceSpan span);
Checked<Flow> ExecuteSwitch(ExecutionContext& context, const qasm_syntax::SwitchStatement& statement,
                            SourceSpan span);
// At least one case, and one default, last (E62, E51, E61).
Checked<bool> CheckSwitchCases(const qasm_syntax::SwitchStatement& statement, SourceSpan span);
// `continue` may not leave a switch or a box for the loop around it.
Checked<Flow> RefuseContinue(Checked<Flow> flow, SourceSpan span);
Checked<Flow> ExecuteReturn(ExecutionContext& context, const qasm_syntax::ReturnStatement& statement,
                            SourceSpan span);
Checked<Flow> ExecutePrint(ExecutionContext& context, const qasm_syntax::PrintStatement& statement,
                           SourceSpan span);
Checked<Flow> ExecuteMeasure(ExecutionContext& context, const qasm_syntax::MeasureStatement& statement,
                             SourceSpan span);
Checked<Flow> ExecuteGateCall(ExecutionContext& context, const qasm_syntax::GateCall& call, SourceSpan span);
// reset and barrier: their operands' qubits, to the quantum side.
Checked<Flow> ExecuteQubitStatement(ExecutionContext& context, const std::string& name,
                                    const std::vector<const qasm_syntax::Expression*>& operands, SourceSpan span);

// Text for the user, where print statements go.
void Show(ExecutionContext& context, const std::string& text);
// A numbered warning, through the warning hook or else the channel of print
// statements; the run goes on.
void Warn(ExecutionContext& context, int32_t code, SourceSpan span);

// Before the run, a warning for a program without qubits: no qubit register declared
// at the program's top level (W29), or none holding a qubit (W30).
void WarnOfMissingQubits(ExecutionContext& context);

// A new name in the global scope that is a gate word with a gate of that
// name in scope is refused with `refusal`; inner scopes shadow gates.
Checked<bool> CheckGateWordFree(ExecutionContext& context, const qasm_syntax::Name& name, int32_t refusal);
// A gate definition whose body indexes one of its qubit arguments: E1 at the operand.
Checked<bool> CheckGateQubitOperands(const qasm_syntax::GateDefinition& gate);
// A gate body applying a name that is neither a gate word nor a gate of the program: E22.
Checked<bool> CheckGateBodyNames(const qasm_syntax::SyntaxTree& tree, const ProgramDefinitions& definitions);
// A gate the library applies by its word (not a gate a program defines).
bool IsBuiltinGateWord(const std::string& name);
// A subroutine's parameters, checked where it is defined (E2, E12, E66).
Checked<bool> CheckSubroutineParameters(ExecutionContext& context, const qasm_syntax::Signature& signature);
// The reader's refusal of a gate word as the name a declaration of this type declares.
int32_t GateWordRefusal(const qasm_syntax::TypeNode& type);

// A value written where an assignment's target names: a variable, an element
// or sub-array of an array, bits of an integer or register; converted to the
// type of what is there.
Checked<Flow> StoreValue(ExecutionContext& context, const qasm_syntax::Expression& target,
                         const qasm::ClassicalValue& value);

// Without a quantum side, the target of a measurement waits for bits that
// never come: reading it is refused (E83), as outside a backend run.
Checked<Flow> AwaitMeasurement(ExecutionContext& context, const qasm_syntax::Expression& target);

}  // namespace zentrix::qasm_execution
