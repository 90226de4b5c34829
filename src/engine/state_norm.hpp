#pragma once
#include "engine/mps_state.hpp"

namespace zentrix {

// <psi|psi> of a chain, in double precision whatever the engine's: truncations
// leave it a little away from 1, and the readouts, the state file and its reader
// all measure it here. A released state (no sites) counts as normalised.
template <class T>
double StateSquaredNorm(const MpsState<T>& state);

}  // namespace zentrix
