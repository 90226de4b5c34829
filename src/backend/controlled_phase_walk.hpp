#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/phase_walk_body.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// A stretch of a composite block's body whose cx and controlled-phase gates (cp, cu1)
// together apply one phase to the basis states where every qubit of the block is 1: the
// Gray-code synthesis of a multi-controlled phase, found by what its gates do, not by the
// block's name, so an engine may apply the phase in one step instead.
struct ControlledPhaseWalk {
  // Index in the body of the stretch's first instruction, and its length.
  int64_t first = 0;
  int64_t count = 0;
  // The block's qubits, all of which the phase is controlled on.
  std::vector<int64_t> qubits;
  double angle = 0;
};

// The stretch of `block`'s body that starts at its first two-qubit gate and runs through
// the unconditioned numeric cx, cp and cu1 gates that follow, when those gates, with the
// last qubit of the block as target, leave the controls as they found them and add up to
// a phase controlled on all the block's qubits; nothing otherwise (a block of fewer than
// three qubits included).
std::optional<ControlledPhaseWalk> FindControlledPhaseWalk(const Instruction& block);

// What one walk of a described body amounts to: the gate W on the target when
// every control is 1, as W = basis diag(e^(i phases[0]), e^(i phases[1])) basis^dagger
// with `basis` unitary, so that an engine applies it as basis^dagger on the
// target, a phase over the controls, a phase over all the qubits, and basis.
struct WalkAsPhases {
  ComplexMatrixDouble basis;
  double phases[2] = {0, 0};
};

// W is the walk's odd-word step V to the power 2^(n-1), n the body's controls:
// V's eigenphases taken that many times over.
WalkAsPhases WalkAsControlledPhases(const PhaseWalkBody& body, const PhaseWalkBody::Piece& walk);

}  // namespace zentrix
