// The outcome of a program run (ClassicalRegisterToBitString) and the per-run
// copy the program step of a circuit run writes into.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/program_bits.hpp"

namespace zentrix {
namespace {

struct LoadedProgram {
  std::unique_ptr<OpenQASM> reader = std::make_unique<OpenQASM>();
  std::unique_ptr<QuantumCircuit> circuit;

  explicit LoadedProgram(const std::string& source) {
    reader->quiet = true;
    circuit = reader->RunProgramText(source, "", "", false, {}, 0.0);
  }
  void Set(const std::string& name, std::vector<uint8_t> bits) {
    for (const auto& variable : reader->scopes.front().variables) {
      if (variable->name != name) continue;
      for (size_t k = 0; k < bits.size(); ++k) variable->Storage().SetBit(k, bits[k]);
    }
  }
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
    program.reader->lastRunBits = c.last_run_bits;
    program.reader->lastRunAmplitude = {0.25, -0.5};
    const ProgramOutcome outcome = ClassicalRegisterToBitString(*program.reader, program.circuit.get());
    EXPECT_EQ(outcome.bits, c.expected) << c.source;
    EXPECT_EQ(outcome.amplitude, std::complex<double>(0.25, -0.5));
  }
  LoadedProgram program("OPENQASM 3; qubit q; output bit[2] o;");
  EXPECT_EQ(ClassicalRegisterToBitString(*program.reader, nullptr).bits, "");
}

TEST(ProgramBits, AShotsBitsGoIntoTheCopyNeverIntoTheReader) {
  LoadedProgram program("OPENQASM 3; qubit[3] q; bit[2] c; output bit o; c[1] = measure q[0]; o = measure q[2];");
  ASSERT_EQ(program.reader->pendingMeasuredClbits, (std::vector<int64_t>{1, 2}));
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
