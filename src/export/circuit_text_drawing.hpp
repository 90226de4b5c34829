#pragma once
#include <cstdint>
#include <string>

namespace zentrix {

class QuantumCircuit;

// The text form of a circuit behind str and repr: the header line (when the
// circuit has a name or a positive global phase) and every line of the
// drawing (barriers shown, folded at 80 columns), each ended by "\n". UTF-8.
std::string CircuitDrawingText(const QuantumCircuit& circuit);

namespace detail {

// "Circuit Name: <name> " when the name is not empty, then "Global Phase: "
// and the phase with six decimals when it is above 0. UTF-8.
std::string CircuitDrawingHeader(const QuantumCircuit& circuit);

}  // namespace detail

// draw(): prints the header and every line of the drawing to the user, one
// line at a time; with a file name also writes them to that file as UTF-8
// after a byte order mark, whatever the locale. A file that cannot be opened
// is RunTimeError "Unable to open file for writing circuit" before anything is
// printed; a failed write or close is RunTimeError "Unable to write circuit
// drawing to file". `fold` of 10 or less means no folding.
void DrawCircuit(const QuantumCircuit& circuit, const std::string& filename, bool plot_barriers, bool idle_wires,
                 int32_t fold);

}  // namespace zentrix
