#include "qasm/user_gate_expansion.hpp"

#include <algorithm>
#include <array>

#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using Step = ExpansionStep;

// OpenQASM 2 pays the budget before it looks at the body: a call past the
// budget appends nothing, and an empty body is never on the stack.
constexpr std::array kQasm2Steps{Step::GateKnown, Step::ParameterCount, Step::QubitCount,
                                 Step::Budget,    Step::EmptyBody,      Step::NotRecursive};

// OpenQASM 3 has refused an unknown gate before it evaluated the arguments,
// and checks the broadcast of the operands before their count.
constexpr std::array kQasm3Steps{Step::ParameterCount, Step::BroadcastUniform, Step::QubitCount,
                                 Step::NotRecursive};

constexpr std::size_t kMaxQasm2ExpansionDepth = 256;

}  // namespace

const ExpansionDialect kQasm2Expansion{kQasm2Steps, kMaxQasm2ExpansionDepth};
const ExpansionDialect kQasm3Expansion{kQasm3Steps, 0};

int32_t ExpansionRefusalCode(ExpansionStep step) {
  switch (step) {
    case Step::GateKnown: return qasm_code::kUserGateNotFound;
    case Step::ParameterCount: return qasm_code::kParameterListMismatch;
    case Step::BroadcastUniform: return qasm_code::kBroadcastSizeNotUniform;
    // A call with another number of qubits is refused whole, before any body statement appends a gate.
    case Step::QubitCount:
    case Step::Budget: return qasm_code::kNumberOutOfRange;
    case Step::EmptyBody: return 0;
    case Step::NotRecursive: return qasm_code::kRecursiveGateNotSupported;
  }
  return 0;
}

bool ExpansionStack::Contains(const void* gate) const {
  return std::find(gates_.begin(), gates_.end(), gate) != gates_.end();
}

bool PassesExpansionStep(ExpansionStep step, const ExpansionDialect& dialect, const ExpansionCall& call,
                         const ExpansionStack& stack) {
  switch (step) {
    case Step::GateKnown: return call.gate_known;
    case Step::ParameterCount: return call.parameters_given == call.parameters_declared;
    case Step::BroadcastUniform: return call.broadcast_uniform;
    case Step::QubitCount: return call.qubits_given == call.qubits_declared;
    case Step::Budget:
    case Step::EmptyBody: return true;
    case Step::NotRecursive:
      return !stack.Contains(call.gate) && (dialect.max_depth == 0 || stack.Depth() < dialect.max_depth);
  }
  return true;
}

}  // namespace zentrix
