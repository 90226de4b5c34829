/*
 * Sets up the reader's shared parsing state: the token kinds that may open an expression, the
 * operator index, its own settings snapshot, and a circuit builder. The builder reaches back into
 * the reader through callbacks for spending program bytes, reporting the bytes left, checking for
 * interrupts and expanding or sizing user gates. Both Fail overloads record an error code and
 * return false, so a caller can return their result directly.
 */
#include "qasm/openqasm.hpp"

#include <algorithm>

#include "qasm/execution/circuit_builder.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

OpenQASM::OpenQASM(RunSettings settings)
    : expressionStartKinds{TokenIdentifier, TokenNumber, TokenPlus, TokenMinus, TokenLeftParen, TokenTrue,
                           TokenFalse, TokenPi, TokenTau, TokenEuler, TokenSin, TokenCos, TokenTan, TokenAsin,
                           TokenAcos, TokenAtan, TokenExp, TokenSqrt, TokenCbrt, TokenCeiling, TokenFloor,
                           TokenReal, TokenImag},
      operatorIndex(BuildOperatorIndex()),
      run_settings(std::move(settings)),
      circuit_builder({errorCode, gate_applications, gate_call_hook, pendingMeasuredClbits},
                     {[this](uint64_t bytes) { return SpendProgramBytes(bytes); },
                      [this] { return ProgramByteBudget() - std::min(program_bytes, ProgramByteBudget()); },
                      [this] { CheckInterrupt(); },
                      [this](QuantumCircuit& circuit, const GateDefinition& call, uint64_t position) {
                        return ExpandUserGate(circuit, call, position);
                      },
                      [this](const GateDefinition& call) -> size_t {
                        // A gate whose definition has not been reached yet reports zero qubits,
                        // the same as an unknown gate name.
                        const QASMUserGate* gate = FindUserGate(call.gateName);
                        return gate != nullptr && gate->definition_reached ? gate->qubitNames.size() : 0;
                      }}) {
  report_in_exception = true;
  scopes.emplace_back();  // the global level lives as long as the reader
}

OpenQASM::~OpenQASM() {
  // Each scope is released explicitly in the destructor body, before the vector's own destruction
  // runs.
  for (QASMScope& scope : scopes) scope.Release();
}

bool OpenQASM::Fail(int32_t code) {
  // While a failed allocation is being handled, the insufficient-memory code replaces whatever
  // code the caller passed.
  errorCode = HandlingFailedAllocation() ? qasm_code::kInsufficientMemory : code;
  return false;
}

bool OpenQASM::Fail(int32_t code, uint64_t tokenLength) {
  Fail(code);
  // Set after the shared overload runs, so every failure records its code the same way, even when
  // a length is kept too.
  errorTokenLength = tokenLength;
  return false;
}

}  // namespace zentrix
