// let of classical bits: a name for bits of bit variables, joined in order.
// The alias holds no bits of its own: a read gathers them, a write scatters
// them back, so that the alias and what it names never disagree.
#pragma once
#include <span>

#include "qasm/execution/statement_executor.hpp"

namespace zentrix::qasm_execution {

// let name = c ++ d[1:2]; whose first part names a bit variable: every part
// must (E29 for the first, E55 for a later one); an alias may name an alias.
Checked<Flow> DeclareBitAlias(ExecutionContext& context, const qasm_syntax::Name& name,
                              std::span<const qasm_syntax::Expression* const> parts);

// The alias's value made that of the bits it names; false when any of them
// awaits a measurement.
bool GatherAliasedBits(ExecutionContext& context, Variable& alias);

// The alias's value written into the bits it names.
void ScatterAliasedBits(ExecutionContext& context, const Variable& alias);

// A measurement into the alias: the variables it names await it too.
void AwaitAliasedBits(ExecutionContext& context, const Variable& alias);

}  // namespace zentrix::qasm_execution
