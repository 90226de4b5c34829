/*
 * Copies measured classical bits into a program's global bit variables and turns them back into
 * the bit text of a shot's outcome. ProgramBits::From takes the reader's tree outcome's
 * BitsForRun, or an empty ProgramBits when the reader has none. StoreShotBits sends each shot's
 * bits through CopyMeasuredBits, with a lookup that knows only non-alias global variables, and
 * Outcome reads the variables back. ClassicalRegisterToBitString asks the reader's tree outcome
 * directly rather than a ProgramBits.
 */
#include "qasm/program_bits.hpp"

#include <algorithm>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm.hpp"

namespace zentrix {

MeasuredBitFault CopyMeasuredBits(const QuantumCircuit& circuit, const std::vector<int64_t>& clbits,
                                  const std::string& bits, const MeasuredBitLookup& lookup) {
  for (const int64_t clbit : clbits) {
    const BitLocation location = circuit.GetClbitName(clbit);
    const std::optional<MeasuredBitTarget> target = lookup(location.register_name);
    // A register the lookup does not own is skipped, not refused, and the bits after it are still
    // copied.
    if (!target) continue;
    // The element is checked before the classical bit, so an entry that is bad in both ways
    // reports ElementOutside.
    if (location.index < 0 || static_cast<uint64_t>(location.index) >= target->elementCount) {
      return MeasuredBitFault::ElementOutside;
    }
    if (clbit < 0 || static_cast<uint64_t>(clbit) >= bits.size()) return MeasuredBitFault::BitOutside;
    // The text is indexed by classical-bit number: with bits "01", clbit 1 writes 1.
    target->write(static_cast<uint64_t>(location.index), bits[static_cast<size_t>(clbit)] == '1' ? 1 : 0);
  }
  return MeasuredBitFault::None;
}

ProgramBits ProgramBits::From(const OpenQASM& reader) {
  return reader.tree_outcome ? reader.tree_outcome->BitsForRun() : ProgramBits{};
}

void ProgramBits::StoreShotBits(const QuantumCircuit& circuit, const std::string& bits) {
  if (bits.empty()) return;
  // Kept even when no variable takes a bit, so that Outcome can fall back to it.
  lastRunBits = bits;
  // Only global variables are copied: a register of an inner level has no owner here.
  CopyMeasuredBits(circuit, measured_clbits, bits, [this](const std::string& name) -> std::optional<MeasuredBitTarget> {
    for (ProgramBitVariable& variable : variables) {
      // The first non-alias variable with the register's name owns it.
      if (variable.isAlias || variable.name != name) continue;
      return MeasuredBitTarget{variable.elements.size(),
                               [&variable](uint64_t element, uint8_t bit) { variable.elements.at(element) = bit; }};
    }
    return std::nullopt;
  });
}

ProgramOutcome ProgramBits::Outcome() const {
  ProgramOutcome outcome;
  outcome.amplitude = amplitude;
  const auto collect = [this](bool outputsOnly) {
    std::string text;
    for (const ProgramBitVariable& variable : variables) {
      if (variable.isAlias || (outputsOnly && !variable.isOutput)) continue;
      for (const uint8_t element : variable.elements) text += element != 0 ? '1' : '0';
    }
    return text;
  };
  // Example: an output variable a = {1,0} and a non-output b = {1} collect "10", which the
  // reversal turns into "01".
  outcome.bits = collect(true);
  if (outcome.bits.empty()) outcome.bits = collect(false);
  if (outcome.bits.empty()) outcome.bits = lastRunBits;
  std::reverse(outcome.bits.begin(), outcome.bits.end());
  return outcome;
}

ProgramOutcome ClassicalRegisterToBitString(const OpenQASM& reader, const QuantumCircuit* circuit) {
  if (reader.tree_outcome) return reader.tree_outcome->LatestOutcome(circuit);
  return ProgramOutcome{};
}

}  // namespace zentrix
