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
    if (!target) continue;
    if (target->dataType != QASMDataType::Bit) return MeasuredBitFault::WrongType;
    if (location.index < 0 || static_cast<uint64_t>(location.index) >= target->elementCount) {
      return MeasuredBitFault::ElementOutside;
    }
    if (clbit < 0 || static_cast<uint64_t>(clbit) >= bits.size()) return MeasuredBitFault::BitOutside;
    target->write(static_cast<uint64_t>(location.index), bits[static_cast<size_t>(clbit)] == '1' ? 1 : 0);
  }
  return MeasuredBitFault::None;
}

ProgramBits ProgramBits::From(const OpenQASM& reader) {
  ProgramBits copy;
  copy.measured_clbits = reader.pendingMeasuredClbits;
  copy.lastRunBits = reader.lastRunBits;
  copy.amplitude = reader.lastRunAmplitude;
  if (reader.scopes.empty()) return copy;
  for (const auto& variable : reader.scopes.front().variables) {
    if (variable->dataType != QASMDataType::Bit) continue;
    ProgramBitVariable entry;
    entry.name = variable->name;
    entry.elementCount = variable->elementCount;
    entry.isOutput = variable->isOutput;
    entry.isAlias = variable->isAlias;
    if (!variable->isAlias && variable->value) {
      entry.elements.reserve(variable->elementCount);
      for (uint64_t k = 0; k < variable->elementCount; ++k) entry.elements.push_back(variable->Storage().BitByteAt(k));
    }
    copy.variables.push_back(std::move(entry));
  }
  return copy;
}

void ProgramBits::StoreShotBits(const QuantumCircuit& circuit, const std::string& bits) {
  if (bits.empty()) return;
  lastRunBits = bits;
  // Only global variables are copied: a register of an inner level has no owner here.
  CopyMeasuredBits(circuit, measured_clbits, bits, [this](const std::string& name) -> std::optional<MeasuredBitTarget> {
    for (ProgramBitVariable& variable : variables) {
      if (variable.isAlias || variable.name != name) continue;
      return MeasuredBitTarget{QASMDataType::Bit, variable.elements.size(),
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
  outcome.bits = collect(true);
  if (outcome.bits.empty()) outcome.bits = collect(false);
  if (outcome.bits.empty()) outcome.bits = lastRunBits;
  std::reverse(outcome.bits.begin(), outcome.bits.end());
  return outcome;
}

ProgramOutcome ClassicalRegisterToBitString(const OpenQASM& reader, const QuantumCircuit* circuit) {
  if (circuit == nullptr) return ProgramOutcome{reader.lastRunAmplitude, std::string()};
  return ProgramBits::From(reader).Outcome();
}

}  // namespace zentrix
