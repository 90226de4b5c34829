/*
 * Binds a user gate's formal parameters to a call's values as float variables in a new gate scope
 * of the context. The binding lasts as long as the scope object lives.
 */
#include "qasm/qasm2/formal_parameters.hpp"

#include <algorithm>

#include "qasm/values/builtin_functions.hpp"

namespace zentrix::qasm2_import {

using qasm_execution::ExecutionContext;

ExecutionContext Qasm2ValueContext() {
  ExecutionContext context;
  context.dialect = qasm_syntax::Dialect::OpenQasm2;
  return context;
}

FormalParameterScope::FormalParameterScope(ExecutionContext& context, std::span<const qasm_syntax::Name> names,
                                           std::span<const double> values)
    : scope_(context.symbols, qasm_execution::ScopeKind::Gate) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i].text;
    // Example: names (a, b, a) with values (1, 2, 3) bind b = 2 and a = 3, skipping the first a;
    // with values (1) only position 0 has a value, and it is skipped because a comes again later.
    const auto later = names.subspan(i + 1);
    const bool written_later =
        std::any_of(later.begin(), later.end(), [&name](const qasm_syntax::Name& n) { return n.text == name; });
    if (written_later || i >= values.size() || qasm::FindBuiltinConstant(name, qasm::kBuiltinInQasm2) != nullptr) {
      continue;
    }
    context.symbols.Declare(name, qasm_execution::Variable{qasm::ClassicalValue::Float(values[i]), true, false});
  }
}

}  // namespace zentrix::qasm2_import
