#include <cstdio>

#include "circuit/delay_units.hpp"
#include "circuit/gate_method_frame.hpp"

namespace zentrix {

namespace {

// A delay carries no matrix: an empty one of the selected precision.
const auto kEmptyMatrix = [](auto real) { return ComplexMatrix<decltype(real)>(); };

std::string FixedPointText(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

}  // namespace

// Every qubit repeats the unit check before its qubit check, so an empty
// selection never meets a bad unit.
std::unique_ptr<DelayGate> QuantumCircuit::delay(int32_t duration, const QubitSelection& qubits,
                                                 const std::string& unit, const std::string& label) {
  auto step = [&](uint64_t qubit) {
    const double nanoseconds = DelayToNanoseconds(static_cast<double>(duration), DelayUnitIndex(unit));
    return AppendOneQubitMatrix(*this, GateDelay, kEmptyMatrix, qubit, {nanoseconds}, instruction_list, label);
  };
  // One qubit reports the nanoseconds, several the duration as given.
  std::vector<std::string> texts;
  if (qubits.is_single()) {
    texts = {FixedPointText(DelayToNanoseconds(static_cast<double>(duration), DelayUnitIndex(unit)))};
  } else {
    texts = {std::to_string(duration)};
  }
  return AppendAngleGate<DelayGate>(*this, qubits, label, std::move(texts), false, step);
}

// The unit index travels with the name as text until the value is bound.
std::unique_ptr<DelayGate> QuantumCircuit::delay(const Parameter& duration, const QubitSelection& qubits,
                                                 const std::string& unit, const std::string& label) {
  auto step = [&](uint64_t qubit) {
    const std::vector<std::string> names = {duration.name, std::to_string(DelayUnitIndex(unit))};
    return AppendOneQubitPlaceholder(*this, GateDelayParam, kEmptyMatrix, qubit, names, instruction_list, label);
  };
  std::vector<std::string> texts = {duration.name};
  if (qubits.is_single()) texts.push_back(std::to_string(DelayUnitIndex(unit)));
  return AppendAngleGate<DelayGate>(*this, qubits, label, std::move(texts), true, step);
}

}  // namespace zentrix
