#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Independent copies of a circuit. Each starts as a freshly constructed circuit
// with a drawn default name (so CircuitNameCounter advances), then takes the
// source's registers (the same records), bit layout, phase and run settings.
// A non-empty name replaces the source's name. A copy never takes the source's
// attached engine.

// Deep copy: every instruction (composite bodies included), the final layout
// and the performance mode.
std::unique_ptr<QuantumCircuit> CopyCircuit(const QuantumCircuit& source, const std::string& name);

// The copy an asynchronous run works on: like CopyCircuit with the source's
// name, but no name is drawn (CircuitNameCounter stays); a restored circuit's
// engine record and restored-state flag come along.
std::unique_ptr<QuantumCircuit> CopyCircuitForRun(const QuantumCircuit& source);

// The same circuit without instructions, final layout or performance mode.
std::unique_ptr<QuantumCircuit> CopyCircuitEmptyLike(const QuantumCircuit& source, const std::string& name);

// A copy whose instruction list is the source's list repetitions times over,
// every repetition an independent copy; nullptr for 0 repetitions. A negative
// count is refused with RunTimeError "Invalid number of repetitions passed."
// before any copy is made.
std::unique_ptr<QuantumCircuit> RepeatCircuit(const QuantumCircuit& source, int32_t repetitions);

}  // namespace zentrix
