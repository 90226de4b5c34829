#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "circuit/instruction.hpp"

namespace zentrix {

class QuantumCircuit;

// The qubit and clbit lists of one Measurequbits call, gathered from
// consecutive measure instructions. After the first, only unconditioned
// measurements of new qubits into new clbits join: a condition needs its own
// test, and a repeated bit must see the earlier outcome.
class MeasurementBatch {
 public:
  // Whether a following instruction joins the batch.
  bool Accepts(const Instruction& instruction) const;
  // Adds a measure instruction (its first qubit and first clbit).
  void Add(const Instruction& measure);
  // Empties the batch, keeping its storage for the next.
  void Clear();

  const std::vector<size_t>& Qubits() const { return qubits_; }
  const std::vector<size_t>& Clbits() const { return clbits_; }

 private:
  static bool Taken(const std::vector<char>& taken, int64_t index);
  static void Mark(std::vector<char>& taken, size_t index);

  std::vector<size_t> qubits_;
  std::vector<size_t> clbits_;
  std::vector<char> qubit_taken_;
  std::vector<char> clbit_taken_;
};

// The one batch that every shot after the first measures, when the circuit's
// instructions from its first measurement to its end are unconditioned
// measurements that the executor gathers into a single Measurequbits call;
// nothing otherwise.
std::optional<MeasurementBatch> TerminalMeasurementBatch(const QuantumCircuit& circuit);

}  // namespace zentrix
