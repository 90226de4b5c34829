// Program runs under ThreadSanitizer (built into their own program with the
// core compiled with -fsanitize=thread): QASM shot workers, each with its own
// readers and engines, and the shot workers of a circuit that carries a reader
// while another thread keeps loading programs on that reader. OpenMP teams
// are of one thread, so that the uninstrumented OpenMP runtime reports nothing.
#include <gtest/gtest.h>
#include <omp.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "backend/backend_v2.hpp"
#include "backend/core_engine.hpp"
#include "backend/job_v1.hpp"
#include "backend/result.hpp"
#include "backend/shot_runner.hpp"
#include "backend/shot_storage.hpp"
#include "backend/backend_test_support.hpp"
#include "backend/program_run_support.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/tree_program_bits.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/program_bits.hpp"

namespace zentrix {
namespace {

class OneThreadTeams : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = omp_get_max_threads();
    omp_set_num_threads(1);
  }
  void TearDown() override { omp_set_num_threads(previous_); }

 private:
  int previous_ = 1;
};

uint64_t TotalShots(const std::map<std::string, uint64_t>& counts) {
  uint64_t total = 0;
  for (const auto& [bits, count] : counts) total += count;
  return total;
}

using ProgramRunsUnderThreadSanitizer = OneThreadTeams;

TEST_F(ProgramRunsUnderThreadSanitizer, QasmShotWorkersOfAProgramRun) {
  testing::ProgramFolder folder("tsan_program_run");
  const std::string file = folder.Write("follower.qasm", testing::kFollowerProgram);
  auto backend = BackendV2::Make();
  FileRunHooks hooks;
  hooks.hardware_threads = 8;  // three workers for 250 shots on any machine
  auto job = backend->RunFile(file, testing::ProgramRunOptions(250), hooks);
  ASSERT_EQ(job->Status(), DONE);
  const auto counts = job->ResultRecord()->get_counts();
  EXPECT_EQ(TotalShots(counts), 250u);
  for (const auto& [bits, count] : counts) EXPECT_TRUE(bits == "00" || bits == "11") << bits;
}

TEST_F(ProgramRunsUnderThreadSanitizer, ShotWorkersOfACircuitWhoseReaderLoadsAnotherProgram) {
  RunSettings settings = testing::BackendRunSettings();
  settings.parallel_shots = true;
  settings.worker_threads = 4;
  auto reader = std::make_shared<OpenQASM>(settings);
  reader->quiet = true;
  // As OpenQASM.loads does: the reader keeps the bits of the program it loaded.
  const auto load = [&](const std::string& text) {
    ProgramBits bits;
    std::unique_ptr<QuantumCircuit> loaded =
        RunProgramTextThroughTree(text, "", "", false, {}, 0.0, settings, {}, true, &bits);
    reader->tree_outcome = std::make_shared<const qasm_execution::TreeProgramOutcome>(std::move(bits));
    return loaded;
  };
  std::unique_ptr<QuantumCircuit> circuit =
      load("OPENQASM 3;\nqubit[2] q;\noutput bit[2] o;\nbit[2] other;\nh q[0];\nx q[1];\no = measure q;\nother = measure q;\n");
  circuit->qasm_program = reader;
  testing::PrepareForRun(*circuit, 400);
  std::shared_ptr<CoreEngine> holder = MakeCoreEngine(EngineRequest::For(*circuit), settings);
  // Taken before the run starts, as run preparation takes it.
  holder->program_bits = ProgramBits::From(*reader);

  Result result;
  ShotStorage storage(result, nullptr);
  std::thread run([&] { RunShots(*holder, *circuit, 400, storage); });
  for (int k = 0; k < 30; ++k) {
    load("OPENQASM 3;\nqubit q;\noutput bit zz;\nx q;\nzz = measure q;\n");
  }
  run.join();
  result.MarkSucceeded();
  const auto counts = result.get_counts();
  EXPECT_EQ(TotalShots(counts), 400u);
  for (const auto& [bits, count] : counts) EXPECT_TRUE(bits == "10" || bits == "11") << bits;
}

}  // namespace
}  // namespace zentrix
