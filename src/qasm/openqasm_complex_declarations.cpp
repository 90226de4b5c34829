// Complex declarations.
#include "qasm/openqasm.hpp"

namespace zentrix {

bool OpenQASM::DeclareComplex(QuantumCircuit* /*circuit*/, bool /*isInput*/, bool /*isConst*/, bool /*isArray*/,
                              const std::vector<int64_t>& /*dimensions*/, uint64_t /*defaultWidth*/,
                              uint64_t /*scopeLevel*/) {
  // Complex values need the complex evaluator, which is not there yet.
  return Fail(48, statementToken.text.size());
}

}  // namespace zentrix
