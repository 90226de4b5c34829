// The measure form of an assignment arrives with the measure statement.
#include "qasm/openqasm.hpp"

namespace zentrix {

bool OpenQASM::AssignMeasurement(QuantumCircuit& /*circuit*/, QASMToken& token, const std::string& /*name*/) {
  return Fail(22, token.text.size());
}

}  // namespace zentrix
