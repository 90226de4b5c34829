// The outcome of a program run (ClassicalRegisterToBitString) and the per-run
// copy the program step of a circuit run writes into.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/tree_program_bits.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/program_bits.hpp"

namespace zentrix {
namespace {

// A program loaded as OpenQASM.loads does: the reader keeps the bits the tree
// front end gives; Set and the last run's fields change them before they are kept.
struct LoadedProgram {
  std::unique_ptr<OpenQASM> reader = std::make_unique<OpenQASM>();
  std::unique_ptr<QuantumCircuit> circuit;
  ProgramBits bits;

  explicit LoadedProgram(const std::string& source) {
    RunSettings settings;
    settings.quiet = true;
    circuit = RunProgramTextThroughTree(source, "", "", false, {}, 0.0, settings, {}, true, &bits);
    Keep();
  }
  void Set(const std::string& name, std::vector<uint8_t> values) {
    for (ProgramBitVariable& variable : bits.variables) {
      if (variable.name == name) variable.elements = values;
    }
    Keep();
  }
  void Keep() { reader->tree_outcome = std::make_shared<const qasm_execution::TreeProgramOutcome>(bits); }
};

TEST(ClassicalRegisterToBitString, OutputRegistersElseAllBitRegistersElseTheLastRunsBits) {
  struct Case {
    std::string source;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> values;
    std::string last_run_bits;
    std::string expected;
  };
  const Case cases[] = {
      // Element 0 holds 1, element 1 holds 0: the text reads 0 then 1.
      {"OPENQASM 3; qubit q; output bit[2] o;", {{"o", {1, 0}}}, "", "01"},
      {"OPENQASM 3; qubit q; bit a; output bit[2] o; bit zz;", {{"a", {1}}, {"o", {0, 1}}, {"zz", {1}}}, "", "10"},
      {"OPENQASM 3; qubit q; bit a; output bit[2] o; output bit pp;", {{"o", {1, 1}}, {"pp", {0}}}, "", "011"},
      {"OPENQASM 3; qubit q; bit a; bit[2] d;", {{"a", {1}}, {"d", {1, 0}}}, "", "011"},
      {"OPENQASM 3; qubit q; float[64] f;", {}, "110", "011"},
  };
  for (const Case& c : cases) {
    LoadedProgram program(c.source);
    for (const auto& [name, bits] : c.values) program.Set(name, bits);
    program.bits.lastRunBits = c.last_run_bits;
    program.bits.amplitude = {0.25, -0.5};
    program.Keep();
    const ProgramOutcome outcome = ClassicalRegisterToBitString(*program.reader, program.circuit.get());
    EXPECT_EQ(outcome.bits, c.expected) << c.source;
    EXPECT_EQ(outcome.amplitude, std::complex<double>(0.25, -0.5));
  }
  LoadedProgram program("OPENQASM 3; qubit q; output bit[2] o;");
  EXPECT_EQ(ClassicalRegisterToBitString(*program.reader, nullptr).bits, "");
  // A reader that has loaded nothing has no bits.
  EXPECT_EQ(ClassicalRegisterToBitString(OpenQASM(RunSettings{}), program.circuit.get()).bits, "");
}

TEST(ProgramBits, AShotsBitsGoIntoTheCopyNeverIntoTheReader) {
  LoadedProgram program("OPENQASM 3; qubit[3] q; bit[2] c; output bit o; c[1] = measure q[0]; o = measure q[2];");
  ASSERT_EQ(ProgramBits::From(*program.reader).measured_clbits, (std::vector<int64_t>{1, 2}));
  ProgramBits copy = ProgramBits::From(*program.reader);
  // Classical bit 0 first: bits 1 and 2 measured 1 and 1, bit 0 (never measured) 1 as well.
  copy.StoreShotBits(*program.circuit, "111");
  EXPECT_EQ(copy.lastRunBits, "111");
  EXPECT_EQ(copy.Outcome().bits, "1");
  EXPECT_EQ(copy.variables.at(0).elements, (std::vector<uint8_t>{0, 1})) << "c[0] was not measured";
  // The reader is as the load left it.
  EXPECT_EQ(ClassicalRegisterToBitString(*program.reader, program.circuit.get()).bits, "0");
  // A text too short for a measured bit stops the copy there; what came before stays.
  copy.StoreShotBits(*program.circuit, "00");
  EXPECT_EQ(copy.variables.at(0).elements, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(copy.Outcome().bits, "1");
}

}  // namespace
}  // namespace zentrix
