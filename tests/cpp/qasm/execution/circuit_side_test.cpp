// The circuit the tree front end builds, worked out by hand from the
// language: the registers in declaration order, each measurement's bits, and
// measured values that wait for a run.
#include <gtest/gtest.h>

#include "qasm/execution/executor_test_support.hpp"

namespace zentrix::execution_test {
namespace {

const std::string kHead = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

// The built circuit by gate names (the gate table's numbers left out).
std::string Built(const std::string& body) {
  return std::regex_replace(TreeExecutorCircuit(kHead + body), std::regex("#[0-9]+"), "");
}

TEST(CircuitSide, RegistersAndMeasuredBitsFollowTheDeclarations) {
  // Bits: a is bit 0, b bits 1 and 2; b[1] is bit 2.
  const std::string text = "qubit[2] q;\nbit a;\nint i;\nbit[2] b;\nb[1] = measure q[0];\nmeasure q[1] -> a;\n"
                           "bit[2] c = measure q;\n";
  EXPECT_EQ(Built(text),
            "qregs q[2] cregs a[1] b[2] c[2] phase 0\nmeasure q 0 c 2\nmeasure q 1 c 0\nmeasure q 0 c 3\n"
            "measure q 1 c 4");
}

TEST(CircuitSide, MeasuredValuesWaitForARun) {
  // Outside a backend run a measured value is not known (E83).
  EXPECT_EQ(Built("qubit q;\nbit c;\nc = measure q;\nif (c == 1) { x q; }\n"), "E83");
  EXPECT_EQ(Built("qubit q;\nbit c;\nmeasure q -> c;\nprint(c);\n"), "E83");
}

TEST(CircuitSide, ModifiersAndPhases) {
  // inv @ s is sdg; pow(2) @ t is t twice; ctrl @ gphase(a) is the phase a on
  // the control; gphase alone moves the circuit's phase.
  EXPECT_EQ(Built("qubit[2] q;\ninv @ s q[0];\npow(2) @ t q[1];\nctrl @ gphase(0.5) q[1];\n"
                                        "gphase(0.25);\n"),
            "qregs q[2] cregs phase 0.25\nsdg q 0 c\nt q 1 c\nt q 1 c\np 0.5 q 1 c");
}

TEST(CircuitSide, TheLoadsPhaseAndThePhasesOfGphaseAddUp) {
  // From a load's phase of 0 and of 1: 0.25 + 0.5 on top of it either way.
  RunSettings settings;
  settings.quiet = true;
  const std::string text = kHead + "qubit[2] q;\ngphase(0.25);\nh q[0];\ngphase(0.5);\n";
  for (const auto& [phase, expected] : {std::pair<double, std::string>{0.0, "0.75"}, {1.0, "1.75"}}) {
    const std::string built =
        CircuitText([&] { return RunProgramTextThroughTree(text, "", "", false, {}, phase, settings); });
    EXPECT_EQ(std::regex_replace(built, std::regex("#[0-9]+"), ""), "qregs q[2] cregs phase " + expected + "\nh q 0 c");
  }
}

TEST(CircuitSide, GateChecksAreRefusalsAtTheirStatement) {
  for (const auto& [body, code] : std::vector<std::pair<std::string, std::string>>{
           {"qubit q;\nrz q;\n", "E88"},            // rz takes one angle
           {"qubit[2] q;\ncx q[0];\n", "E73"},      // cx takes two qubits
           {"qubit[2] q;\nqubit[3] w;\ncx q, w;\n", "E73"},  // unequal broadcast
           {"qubit[2] q;\nbit[3] c;\nmeasure q -> c;\n", "E58"},
       }) {
    EXPECT_EQ(Built(body), code) << body;
  }
}

}  // namespace
}  // namespace zentrix::execution_test
