#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/run_settings.hpp"
#include "qasm/program_run_outcome.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_program_tables.hpp"

namespace zentrix {

class QuantumCircuit;

// The Python class OpenQASM: what one reader's loads share (its options and
// settings snapshot) and the bits of the program it last loaded, which a run
// given the reader (or the circuit that keeps it) counts. The tree front end
// reads and runs the programs; the reader holds no classical state of its own.
class OpenQASM : public QASMCommon, public ProgramRunOutcome {
 public:
  // The reader keeps its own copy of the run settings: a reader made on a
  // worker thread never reads the process-wide ones.
  explicit OpenQASM(RunSettings settings = ProcessRunSettings().Snapshot()) : run_settings(std::move(settings)) {}

  std::string GetLanguageName() const override { return "OpenQASM 3"; }
  const ProgramRunOutcome* RunOutcome() const override { return tree_outcome ? tree_outcome.get() : this; }
  // A reader that has loaded nothing has no bits.
  ProgramBits BitsForRun() const override { return ProgramBits::From(*this); }
  ProgramOutcome LatestOutcome(const QuantumCircuit* circuit) const override {
    return ClassicalRegisterToBitString(*this, circuit);
  }

  // Installs the check a load asks while it runs; an empty function removes
  // it. Install it only on the thread that may be interrupted.
  void SetInterruptCheck(std::function<bool()> check) { interrupt_check = std::move(check); }

  RunSettings run_settings;  // the snapshot a run works from
  // The bits of the program the tree front end last ran for this reader.
  std::shared_ptr<const ProgramRunOutcome> tree_outcome;
  // The program inputs of the next file load (the keyword "inputs").
  std::vector<InputParam> inputs;
  std::function<bool()> interrupt_check;  // empty: loads are not interruptible
};

}  // namespace zentrix
