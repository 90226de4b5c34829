// The gates a program gate's expansion, or a run of statements, appends for
// certain, known before any of it runs, so that work too large for the
// program's budget is refused before its first gate.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "qasm/execution/execution_context.hpp"

namespace zentrix::qasm_execution {

// The gates one expansion of gate appends at least: each built-in call of its
// body counts once, a call of another program gate counts that gate's gates,
// pow modifiers multiply by their constant integer values (a literal, an
// expression of literals and operators, or a const integer of the program;
// a power written otherwise may be 0 and adds nothing here), and a for loop
// over a range with constant bounds, or over a set of constant integers,
// counts its body once per pass. Kept in
// the context once no constant it reads can be declared later; saturates at
// kSaturatedCount.
uint64_t ExpandedGateCount(ExecutionContext& context, const qasm_syntax::GateDefinition& gate);

// The refusal, at span, of work appending gates in all: E23 past the
// program's bound of elements, E3 with the budget's line past what is left of
// its byte budget; none when it fits both.
std::optional<Diagnostic> GatesPastBounds(const ExecutionContext& context, uint64_t gates, SourceSpan span);

// Where a run of statements about to start would pass the budget with the
// gates it appends for certain (counted as above, each subroutine call a
// statement makes whenever it runs counting its body likewise, wherever the
// call stands in the statement; up to the first statement that may leave the
// run early, whose calls before it leaves count, and short of a statement
// calling a subroutine that may not return): the refusal (as GatesPastBounds)
// at the statement whose gates pass it, or none. names_read is false where
// the run declares names that may hide constants.
std::optional<Diagnostic> RunPastBudget(ExecutionContext& context,
                                        const std::vector<qasm_syntax::StatementPtr>& statements, bool names_read);

// The refusal (as GatesPastBounds, at span) of a for loop about to start
// that would pass the budget with the gates it appends for certain (counted
// as above, nothing when its body may leave it early), or none. Counted where
// it starts, so its bounds read the constants declared before it as they are
// seen there; kept once every name it read was settled.
std::optional<Diagnostic> LoopPastBudget(ExecutionContext& context, const qasm_syntax::ForStatement& loop,
                                         SourceSpan span);

}  // namespace zentrix::qasm_execution
