#include "qasm/openqasm.hpp"

namespace zentrix {

// Gate definitions come later; until then no user gate has a body to expand.
bool OpenQASM::ExpandUserGate(QuantumCircuit&, const GateDefinition&, uint64_t) { return Fail(22); }

}  // namespace zentrix
