#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// The ways Python makes a circuit. Each ends by setting the phase, the name (a
// default one when empty) and laying the registers out.

// A quantum register q of num_qubits and, unless num_cbits is 0, a classical
// register meas of num_cbits. num_qubits outside 1 .. 1000 is refused by
// RequireCircuitQubitCount; num_cbits above 2^31-1 std::invalid_argument
// "Invalid number of classical bits passed.".
std::unique_ptr<QuantumCircuit> MakeCircuitFromCounts(uint64_t num_qubits, uint64_t num_cbits,
                                                      const std::string& name, double global_phase);

// As many classical bits as qubits; a count outside 1 .. 1000 is refused as the
// counts form refuses it. Prints the classical-bits notice.
std::unique_ptr<QuantumCircuit> MakeCircuitFromQubitCount(uint64_t num_qubits, const std::string& name,
                                                          double global_phase);

// The caller's register objects, in argument order.
using RegisterArgument = std::variant<QuantumRegister*, AncillaRegister*, ClassicalRegister*>;

// The circuit takes a copy of each register (copies leave the running totals
// alone); after the layout each caller's register gets the name and start its
// copy was given. Without classical bits a classical register as wide as the
// qubits is added and the notice printed. A negative size, or more than 2^31-1
// qubits or classical bits in all, is refused first with std::invalid_argument
// "Invalid argument passed to constructor.". No other bound applies to the
// qubits (none at all give the empty circuit).
std::unique_ptr<QuantumCircuit> MakeCircuitFromRegisters(const std::vector<RegisterArgument>& registers,
                                                         const std::string& name, double global_phase);

// The notice that a form creating as many classical bits as qubits will go.
void PrintClassicalBitsNotice();

}  // namespace zentrix
