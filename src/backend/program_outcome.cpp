#include "backend/program_outcome.hpp"

namespace zentrix {

void ApplyProgramOutcome(QuantumCircuit&, ShotOutcome&) {}

}  // namespace zentrix
