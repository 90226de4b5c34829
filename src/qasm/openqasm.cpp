#include "qasm/openqasm.hpp"

#include <exception>
#include <new>

#include "foundation/memory_reserve.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

OpenQASM::OpenQASM(RunSettings settings)
    : expressionStartKinds{TokenIdentifier, TokenNumber, TokenPlus, TokenMinus, TokenLeftParen, TokenTrue,
                           TokenFalse, TokenPi, TokenTau, TokenEuler, TokenSin, TokenCos, TokenTan, TokenAsin,
                           TokenAcos, TokenAtan, TokenExp, TokenSqrt, TokenCbrt, TokenCeiling, TokenFloor,
                           TokenReal, TokenImag},
      operatorIndex(BuildOperatorIndex()),
      runSettings(std::move(settings)) {
  reportInException = true;
  scopes.emplace_back();  // the global level lives as long as the reader
}

OpenQASM::~OpenQASM() {
  for (QASMScope& scope : scopes) scope.Release();
}

namespace {

bool HandlingFailedAllocation() {
  const std::exception_ptr handled = std::current_exception();
  if (!handled) return false;
  try {
    std::rethrow_exception(handled);
  } catch (const std::bad_alloc&) {
    ReleaseMemoryReserve();  // room for the report
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool OpenQASM::Fail(int32_t code) {
  errorCode = HandlingFailedAllocation() ? qasm_code::kInsufficientMemory : code;
  return false;
}

bool OpenQASM::Fail(int32_t code, uint64_t tokenLength) {
  Fail(code);
  errorTokenLength = tokenLength;
  return false;
}

}  // namespace zentrix
