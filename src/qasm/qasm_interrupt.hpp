#pragma once

namespace zentrix {

// Thrown when a reader's interrupt check reports a pending interrupt. It is no
// standard exception on purpose: the runners' catches of std::exception must
// let it through, so that a load stops instead of reporting a numbered error.
struct QASMInterrupt {};

}  // namespace zentrix
