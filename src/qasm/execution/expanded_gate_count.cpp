#include "qasm/execution/expanded_gate_count.hpp"

#include <charconv>

#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/syntax/syntax_limits.hpp"

namespace zentrix::qasm_execution {

namespace {

namespace syntax = qasm_syntax;

// The repetitions the call's pow modifiers ask for at least.
uint64_t LiteralPowers(const syntax::GateCall& call) {
  uint64_t product = 1;
  for (const syntax::GateModifier& modifier : call.modifiers) {
    if (modifier.kind != syntax::ModifierKind::Pow) continue;
    const auto* literal = modifier.argument ? modifier.argument->As<syntax::IntegerLiteral>() : nullptr;
    uint64_t count = 0;
    if (literal != nullptr) {
      const std::string& digits = literal->digits;
      const char* end = digits.data() + digits.size();
      const auto [stop, error] = std::from_chars(digits.data(), end, count, literal->base);
      if (error == std::errc::result_out_of_range) {
        count = kSaturatedCount;
      } else if (error != std::errc() || stop != end) {
        count = 0;
      }
    }
    product = SaturatingProduct(product, count);
  }
  return product;
}

uint64_t CountAtDepth(ExecutionContext& context, const syntax::GateDefinition& gate, uint32_t depth) {
  if (const auto known = context.expanded_gate_counts.find(&gate); known != context.expanded_gate_counts.end()) {
    return known->second;
  }
  // Deeper than a run may nest, the expansion is refused anyway: nothing is counted there.
  if (depth >= syntax::kMaxSyntaxNesting) return 0;
  // A gate met again on its own path (a cycle, refused when expanded) counts nothing meanwhile.
  context.expanded_gate_counts.emplace(&gate, 0);
  uint64_t gates = 0;
  for (const syntax::StatementPtr& statement : gate.body.statements) {
    const auto* call = statement->As<syntax::GateCall>();
    if (call == nullptr) continue;
    const auto defined = context.definitions->gates.find(call->name.text);
    // A program gate named like a built-in may stand for the built-in: one gate at least.
    const bool program_gate = defined != context.definitions->gates.end() && FindGateWord(call->name.text) == nullptr;
    const uint64_t each = program_gate ? CountAtDepth(context, *defined->second, depth + 1) : 1;
    gates = SaturatingSum(gates, SaturatingProduct(each, LiteralPowers(*call)));
  }
  context.expanded_gate_counts[&gate] = gates;
  return gates;
}

}  // namespace

uint64_t ExpandedGateCount(ExecutionContext& context, const syntax::GateDefinition& gate) {
  return CountAtDepth(context, gate, 0);
}

bool ExpansionFitsBudget(const ExecutionContext& context, uint64_t gates) {
  if (gates > QASMCommon::kMaxProgramElements) return false;
  const ExecutionOptions& options = context.options;
  return !options.gates_left || gates <= options.gates_left();
}

}  // namespace zentrix::qasm_execution
