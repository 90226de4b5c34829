// A program file read once and executed many times: each execution walks the
// shared tree (the file is gone by then), on one thread or several at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "foundation/exceptions.hpp"
#include "qasm/execution/executor_test_support.hpp"

namespace zentrix::execution_test {
namespace {

namespace fs = std::filesystem;

// The program file written, parsed once, and removed again: executions that
// still work read nothing from disk.
ParsedProgramFile ParsedAndRemoved(const std::string& stem, const std::string& text) {
  const fs::path path = fs::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + ".qasm");
  std::ofstream(path) << text;
  ParsedProgramFile parsed = ParseProgramFileOnce(path.string(), "");
  fs::remove(path);
  return parsed;
}

std::string Stripped(const std::string& described) {
  return std::regex_replace(described, std::regex("#[0-9]+"), "");
}

RunSettings Quiet() {
  RunSettings settings;
  settings.quiet = true;
  return settings;
}

const std::string kBell =
    "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
// Worked out by hand: h on qubit 0, cx from 0 to 1, qubit k into bit k.
const std::string kBellCircuit = "qregs q[2] cregs c[2] phase 0\nh q 0 c\ncx q 0 1 c\nmeasure q 0 c 0\nmeasure q 1 c 1";

TEST(ParsedProgramFile, EachExecutionBuildsTheCircuitFromTheOneTree) {
  const ParsedProgramFile program = ParsedAndRemoved("parsed_once_bell", kBell);
  for (int execution = 0; execution < 3; ++execution) {
    const std::unique_ptr<QuantumCircuit> circuit = RunParsedProgramFile(program, {}, 0.0, Quiet());
    EXPECT_EQ(Stripped(DescribeCircuit(*circuit)), kBellCircuit);
    EXPECT_EQ(circuit->name, "parsed_once_bell_" + std::to_string(::getpid()) + ".qasm");
  }
}

TEST(ParsedProgramFile, ExecutionsOnSeveralThreadsShareTheTree) {
  const ParsedProgramFile program = ParsedAndRemoved("parsed_once_threads", kBell);
  std::vector<std::string> built(4);
  {
    std::vector<std::jthread> threads;
    for (size_t k = 0; k < built.size(); ++k) {
      threads.emplace_back([&, k] {
        for (int execution = 0; execution < 20; ++execution) {
          const std::string shown = Stripped(DescribeCircuit(*RunParsedProgramFile(program, {}, 0.0, Quiet())));
          if (shown != kBellCircuit) built[k] = shown;
        }
        if (built[k].empty()) built[k] = kBellCircuit;
      });
    }
  }
  for (const std::string& shown : built) EXPECT_EQ(shown, kBellCircuit);
}

TEST(ParsedProgramFile, ARefusedProgramIsRefusedByEveryExecution) {
  // rz takes one angle (E88); a file that is not there cannot be opened.
  const ParsedProgramFile refused = ParsedAndRemoved("parsed_once_refused", "OPENQASM 3.0;\nqubit q;\nrz q;\n");
  const ParsedProgramFile missing = ParseProgramFileOnce("/nonexistent/parsed_once_missing.qasm", "");
  for (int execution = 0; execution < 2; ++execution) {
    EXPECT_EQ(CircuitText([&] { return RunParsedProgramFile(refused, {}, 0.0, Quiet()); }), "E88");
    EXPECT_THROW(RunParsedProgramFile(missing, {}, 0.0, Quiet()), RunTimeError);
  }
}

}  // namespace
}  // namespace zentrix::execution_test
