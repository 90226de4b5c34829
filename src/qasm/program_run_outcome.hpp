#pragma once
#include "qasm/program_bits.hpp"

namespace zentrix {

class QuantumCircuit;

// What a backend run needs of the reader whose OpenQASM 3 program it runs:
// the reader implements it, so the backend reads none of the reader's insides.
class ProgramRunOutcome {
 public:
  // The program's bit variables as they stand now, for a run to map each
  // shot's bits into its own copy.
  virtual ProgramBits BitsForRun() const = 0;
  // The outcome of the program the reader has just run on circuit; a null
  // circuit gives no bits.
  virtual ProgramOutcome LatestOutcome(const QuantumCircuit* circuit) const = 0;

 protected:
  ~ProgramRunOutcome() = default;
};

}  // namespace zentrix
