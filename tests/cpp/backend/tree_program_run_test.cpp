// OpenQASM program runs through the syntax tree: the file parsed once, each
// shot executing the shared tree, the shots of one thread sharing an engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "backend/backend_v2.hpp"
#include "backend/job_v1.hpp"
#include "backend/result.hpp"
#include "foundation/exceptions.hpp"
#include "program_run_support.hpp"

namespace zentrix::tree_program_run_test {
namespace {

using testing::kFollowerProgram;
using testing::ProgramFolder;
using testing::ProgramRunOptions;

TEST(TreeProgramRun, ShotsSharingAnEngineStayIndependent) {
  ProgramFolder folder("tree_program_run");
  const std::string file = folder.Write("follower.qasm", kFollowerProgram);
  auto backend = BackendV2::Make();
  FileRunHooks hooks;
  hooks.hardware_threads = 8;
  // 60 shots on the calling thread; 400 on it and on QASM shot workers.
  for (const uint64_t shots : {60u, 400u}) {
    const RunRequest options = ProgramRunOptions(shots);
    auto job = backend->RunFile(file, options, hooks);
    ASSERT_EQ(job->Status(), DONE) << shots;
    uint64_t ones = 0;
    uint64_t total = 0;
    for (const auto& [bits, count] : job->ResultRecord()->get_counts()) {
      EXPECT_TRUE(bits == "00" || bits == "11") << bits;
      total += count;
      if (bits == "11") ones += count;
    }
    EXPECT_EQ(total, shots);
    // h then measure: Binomial(shots, 1/2), within five standard deviations;
    // an engine carried into the next shot without being prepared again
    // would repeat its outcome.
    const double n = static_cast<double>(shots);
    EXPECT_NEAR(static_cast<double>(ones) / n, 0.5, 5.0 * 0.5 / std::sqrt(n)) << shots;
    // The result keeps the first execution's engine, over the program's two qubits.
    EXPECT_NE(job->ResultRecord()->CoreEngineRecord(), nullptr);
    EXPECT_EQ(job->ResultRecord()->get_statevector().size(), 4u);
  }
}

TEST(TreeProgramRun, ARefusedProgramFailsItsRunWithTheReport) {
  ProgramFolder folder("tree_program_refusal");
  // Every shot measures 1 and takes the branch, which divides an int by zero (E20).
  const std::string file = folder.Write("refused.qasm",
                                        "OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit q;\nbit b;\nx q;\n"
                                        "b = measure q;\nint zero = 0;\nif (b) { int n = 1 / zero; }\n");
  auto backend = BackendV2::Make();
  const RunRequest options = ProgramRunOptions(3);
  try {
    backend->RunFile(file, options);
    FAIL() << "the run succeeded";
  } catch (const RunTimeError& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.rfind("Error executing the circuit: Error importing OpenQASM 3 source file.\nError E", 0), 0u)
        << text;
    EXPECT_NE(text.find("line: 8"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace zentrix::tree_program_run_test
