// The declaration initialisers whose evaluators are not there yet: array-valued
// expressions and bit strings refuse with E48 ("Feature not supported.").
#include "qasm/openqasm.hpp"

namespace zentrix {

namespace {

constexpr int32_t kNotSupported = 48;

}  // namespace

std::unique_ptr<QASMVariable> OpenQASM::ReadArrayValuedInitializer(QuantumCircuit* /*circuit*/, QASMToken& token,
                                                                   QASMDataType /*type*/,
                                                                   const std::string& /*name*/, bool /*isConst*/,
                                                                   const std::vector<int64_t>& /*dimensions*/,
                                                                   uint64_t /*width*/) {
  Fail(kNotSupported, token.text.size());
  return nullptr;
}

bool OpenQASM::ReadBitStringInitializer(QuantumCircuit* /*circuit*/, QASMToken& token,
                                        std::vector<uint8_t>& /*bits*/) {
  return Fail(kNotSupported, token.text.size());
}

}  // namespace zentrix
