/*
 * Stores the shot's bits, reversed, in the program copy, then takes that copy's bits and amplitude
 * as the shot's outcome.
 */
#include "backend/program_outcome.hpp"

namespace zentrix {

void ApplyProgramOutcome(const QuantumCircuit& circuit, ProgramBits& program, ShotOutcome& outcome) {
  program.StoreShotBits(circuit, std::string(outcome.bits.rbegin(), outcome.bits.rend()));
  ProgramOutcome mapped = program.Outcome();
  outcome.bits = std::move(mapped.bits);
  outcome.amplitude = mapped.amplitude;
}

}  // namespace zentrix
