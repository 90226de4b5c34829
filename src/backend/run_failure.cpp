/*
 * Builds the coded failure text and turns an InvalidStateError being handled into a RunTimeError
 * carrying that text.
 */
#include "backend/run_failure.hpp"

#include <exception>

#include "foundation/exceptions.hpp"
#include "foundation/qasm_messages.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

std::string CodedRunFailureText(std::string_view reason) {
  const int32_t code = qasm_code::kCircuitExecutionError;
  return "Error E" + std::to_string(code) + ": " + std::string(QASMErrorMessage(code)) + " " + std::string(reason);
}

void RethrowRunFailure() {
  try {
    // This must be called inside a handler; any exception other than InvalidStateError leaves
    // unchanged.
    throw;
  } catch (const InvalidStateError& error) {
    throw RunTimeError(CodedRunFailureText(error.what()));
  }
}

}  // namespace zentrix
