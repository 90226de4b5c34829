// A program run's circuit: every global register of the program, wherever it
// is declared, with the bits a shot reads what it measures from after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/executor_test_support.hpp"
#include "qasm/mid_circuit_runner.hpp"
#include "qasm/qasm_common.hpp"

namespace zentrix::execution_test::program_run_plan {
namespace {

namespace fs = std::filesystem;

// Every measured bit reads 0.
class ZeroRunner final : public MidCircuitRunner {
 public:
  MidCircuitRunOutcome RunInstructions(QuantumCircuit& circuit, uint64_t, uint64_t, uint64_t, RunSettings&,
                                       const std::string&) override {
    return {std::string(circuit.num_clbits, '0'), {1.0, 0.0}};
  }
};

std::shared_ptr<const ParsedProgramFile> Parsed(const std::string& text) {
  const fs::path path = fs::temp_directory_path() / ("program_run_plan_" + std::to_string(::getpid()) + ".qasm");
  std::ofstream(path) << text;
  auto parsed = std::make_shared<const ParsedProgramFile>(ParseProgramFileOnce(path.string(), ""));
  fs::remove(path);
  return parsed;
}

template <class Registers>
std::string Listed(const Registers& registers) {
  std::string text;
  for (const auto& r : registers) text += (text.empty() ? "" : " ") + r->name + "[" + std::to_string(r->size) + "]";
  return text;
}

TEST(ProgramRunPlan, TheShotCircuitHoldsTheProgramsQubitRegistersWhereverDeclared) {
  const std::string program =
      "OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit b;\nb = measure q[0];\nif (b) x q[1];\n"
      "const int n = 2;\nqubit[n] r;\noutput bit[n] out;\nint k = b;\nbit[3] c;\nout = measure r;\n";
  RunSettings settings;
  settings.quiet = true;
  const ProgramRunPlan plan = PlanProgramRun(Parsed(program), {}, settings);
  ASSERT_FALSE(plan.refused);
  ZeroRunner runner;
  const std::vector<InputParam> inputs;
  const std::string noFile;
  const ProgramShotOutcome shot = RunProgramShot(plan, {inputs, 0.0, settings, noFile, 0, {}, true}, runner);
  ASSERT_TRUE(shot.circuit);
  EXPECT_EQ(Listed(shot.circuit->quantum_registers), "q[2] r[2]");
  // One bit per qubit where the shot reads what it measures, under a name no
  // program can declare; the program's bits are the executor's (the outcome below).
  EXPECT_EQ(Listed(shot.circuit->classical_registers), std::string(QASMCommon::kReaderBitsName) + "[4]");
  // With an output register declared, the outcome is that register alone.
  EXPECT_EQ(shot.outcome.bits, "00");
}

}  // namespace
}  // namespace zentrix::execution_test::program_run_plan
