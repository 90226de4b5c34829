#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zentrix {

class QuantumCircuit;

// Appends one application to a scratch circuit whose qubits 0 .. n-1 stand for
// the gate's arguments, with the given parameter values; false when it cannot.
using ScratchApplication = std::function<bool(QuantumCircuit&, const std::vector<double>&)>;

// A definition whose body makes more gates than this is not compared: no
// built-in is made of that many, and its calls take the body, which is right
// in any case. Each reader's scratch expansion stops at this count.
inline constexpr uint64_t kMaxComparedGates = 1024;

// Whether a program's definition of a gate named like a built-in computes the
// built-in: both are appended to scratch circuits of `qubits` qubits and their
// unitaries compared up to global phase, at three random parameter values when
// the gate takes parameters. A gate the circuit refuses to build (RunTimeError,
// NotImplemented) or a unitary that cannot be computed counts as a different
// gate, so the definition runs as written; every other exception (exhausted
// memory among them) passes. Both QASM readers decide by this one rule.
bool DefinitionComputesBuiltin(size_t qubits, size_t parameters, const ScratchApplication& definition,
                               const ScratchApplication& builtin);

}  // namespace zentrix
