#pragma once
#include "backend/shot_outcome.hpp"

namespace zentrix {

class QuantumCircuit;

// The share of a shot that belongs to the OpenQASM 3 program a circuit carries:
// the shot's bits are written into the program's classical variables and the
// program's own register text and amplitude become the outcome. The
// interpreter fills this in; until then a circuit's program leaves the outcome
// as the engine gave it.
void ApplyProgramOutcome(QuantumCircuit& circuit, ShotOutcome& outcome);

}  // namespace zentrix
