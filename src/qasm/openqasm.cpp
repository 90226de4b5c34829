#include "qasm/openqasm.hpp"

namespace zentrix {

OpenQASM::OpenQASM(RunSettings settings)
    : expressionStartKinds{TokenIdentifier, TokenNumber, TokenPlus, TokenMinus, TokenLeftParen, TokenTrue,
                           TokenFalse, TokenPi, TokenTau, TokenEuler, TokenSin, TokenCos, TokenTan, TokenAsin,
                           TokenAcos, TokenAtan, TokenExp, TokenSqrt, TokenCbrt, TokenCeiling, TokenFloor,
                           TokenReal, TokenImag},
      operatorIndex(BuildOperatorIndex()),
      runSettings(std::move(settings)) {
  scopes.emplace_back();  // the global level lives as long as the reader
}

OpenQASM::~OpenQASM() {
  for (QASMScope& scope : scopes) scope.Release();
}

bool OpenQASM::Fail(int32_t code) {
  errorCode = code;
  return false;
}

bool OpenQASM::Fail(int32_t code, uint64_t tokenLength) {
  errorCode = code;
  errorTokenLength = tokenLength;
  return false;
}

}  // namespace zentrix
