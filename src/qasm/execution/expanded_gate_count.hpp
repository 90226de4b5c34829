// The gates one expansion of a program gate appends, known from its body
// before any of it runs, so that a call too large for the program's budget is
// refused before its first gate.
#pragma once
#include <cstdint>

#include "qasm/execution/execution_context.hpp"

namespace zentrix::qasm_execution {

// The gates one expansion of gate appends at least: each built-in call of its
// body counts once, a call of another program gate counts that gate's gates,
// and pow modifiers written as integer literals multiply (a power written
// otherwise may be 0 and adds nothing here). Counted once per definition and
// kept in the context; saturates at kSaturatedCount.
uint64_t ExpandedGateCount(ExecutionContext& context, const qasm_syntax::GateDefinition& gate);

// Whether a call appending gates in all still fits the program's element
// bound and its byte budget.
bool ExpansionFitsBudget(const ExecutionContext& context, uint64_t gates);

}  // namespace zentrix::qasm_execution
