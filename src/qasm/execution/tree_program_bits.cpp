/*
 * Turns a finished run's bit registers into the bits a backend run takes. ProgramBitsOf keeps the
 * registers not held for blocks, in order, and fills each with its global value, sized to the
 * register. TreeProgramOutcome hands those bits to every run.
 */
#include "qasm/execution/tree_program_bits.hpp"

namespace zentrix::qasm_execution {

namespace {

// The elements of a bit or bit[n] value, element 0 first.
std::vector<uint8_t> ElementsOf(const qasm::ClassicalValue& value) {
  if (value.Type().IsBitRegister()) return value.Bits().bits;
  // Any value that is not a bit register counts as one element: 1 when true, else 0.
  return {static_cast<uint8_t>(value.AsBool() ? 1 : 0)};
}

}  // namespace

ProgramBits ProgramBitsOf(const ExecutionResult& result, const std::vector<int64_t>& measuredClbits) {
  ProgramBits bits;
  bits.measured_clbits = measuredClbits;
  bits.variables.reserve(result.bit_registers.size());
  for (const RegisterRecord& record : result.bit_registers) {
    if (record.held_for_block) continue;
    ProgramBitVariable variable;
    variable.name = record.name;
    variable.elementCount = static_cast<uint64_t>(record.size);
    variable.isOutput = record.output;
    const auto value = result.globals.find(record.name);
    if (value != result.globals.end()) variable.elements = ElementsOf(value->second);
    // Pads with zeros or cuts to the register's size, so a bit[3] with no global value reads
    // 0,0,0.
    variable.elements.resize(variable.elementCount, 0);
    bits.variables.push_back(std::move(variable));
  }
  return bits;
}

ProgramOutcome TreeProgramOutcome::LatestOutcome(const QuantumCircuit* circuit) const {
  // Without a circuit, the outcome is the kept amplitude with an empty string.
  if (circuit == nullptr) return ProgramOutcome{bits_.amplitude, std::string()};
  return bits_.Outcome();
}

}  // namespace zentrix::qasm_execution
