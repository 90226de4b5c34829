// The declaration initialisers whose evaluators are not there yet: array-valued
// expressions refuse with E48 ("Feature not supported.").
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

}  // namespace zentrix
