#pragma once
#include "backend/shot_outcome.hpp"
#include "qasm/program_bits.hpp"

namespace zentrix {

class QuantumCircuit;

// The share of a shot that belongs to the OpenQASM 3 program a circuit carries:
// the shot's bits go into the run's own copy of the program's bit variables,
// and the copy's register text and amplitude become the outcome.
void ApplyProgramOutcome(const QuantumCircuit& circuit, ProgramBits& program, ShotOutcome& outcome);

}  // namespace zentrix
