// Runs on the GPU backend on the host stand-in, with and without the hand-over to
// the CPU engine, against the counts of the same circuit on the CPU backend.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "backend/backend_v2.hpp"
#include "backend/job_v1.hpp"
#include "backend/result.hpp"
#include "circuit/circuit_constructors.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/run_settings.hpp"
#include "host_leaf.hpp"

namespace zentrix {
namespace {

class SettingsAndDevicesGuard {
 public:
  SettingsAndDevicesGuard() : saved_(ProcessRunSettings().Snapshot()) {}
  ~SettingsAndDevicesGuard() {
    ProcessRunSettings().Update([&](RunSettings& s) { s = saved_; });
    host_leaf::ConfigureDevices(host_leaf::DefaultDevices());
  }

 private:
  RunSettings saved_;
};

// The circuit queued on a new backend of the given name, once its job is final.
std::shared_ptr<JobV1> RunQueued(const QuantumCircuit& circuit, const std::string& backend, bool transfer,
                                 uint64_t shots) {
  ProcessRunSettings().Update([&](RunSettings& s) {
    s.backend_name = backend;
    s.transfer_to_cpu = transfer;
    s.gpu_device = 0;
    s.quiet = true;
  });
  RunRequest options;
  options.shots = shots;
  options.sync = false;
  auto job = BackendV2::Make()->SubmitRun(circuit, options);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!job->InFinalState() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return job;
}

std::map<std::string, uint64_t> Counts(const std::string& backend, bool transfer, uint64_t shots) {
  // Two of the three qubits entangled, the third independent: four outcomes of 1/4.
  auto circuit = MakeCircuitFromCounts(3, 3, "road", 0.0);
  circuit->h(0);
  circuit->cx(0, 1);
  circuit->h(2);
  for (uint64_t q = 0; q < 3; ++q) circuit->measure(q, q);
  auto job = RunQueued(*circuit, backend, transfer, shots);
  EXPECT_TRUE(job->ResultRecord()->Success()) << backend;
  return job->ResultRecord()->get_counts();
}

TEST(GpuRunRoad, GpuRunsGiveTheCpuBackendsDistribution) {
  SettingsAndDevicesGuard guard;
  // One device of 16 GiB, so that the memory estimate allows several shot workers.
  host_leaf::ConfigureDevices({host_leaf::HostDevice{"Host stand-in", 7, 5, size_t(16) << 30}});
  const std::map<std::string, uint64_t> reference = Counts("cedar_zentrix", true, 1000);
  std::set<std::string> outcomes;
  for (const auto& [bits, count] : reference) outcomes.insert(bits);
  ASSERT_EQ(outcomes.size(), 4u);
  for (bool transfer : {true, false}) {
    for (uint64_t shots : {1u, 1000u}) {
      SCOPED_TRACE(std::string(transfer ? "transfer " : "") + std::to_string(shots));
      const auto counts = Counts("birch_zentrix", transfer, shots);
      uint64_t total = 0;
      for (const auto& [bits, count] : counts) {
        EXPECT_TRUE(outcomes.count(bits)) << bits;
        total += count;
        // Five standard deviations of a binomial count of p = 1/4.
        if (shots > 1) {
          EXPECT_LT(std::abs(static_cast<double>(count) - 250.0), 5 * std::sqrt(1000 * 0.25 * 0.75));
        }
      }
      EXPECT_EQ(total, shots);
      if (shots > 1) {
        EXPECT_EQ(counts.size(), 4u);
      }
    }
  }
}

// A state no outcome can be drawn from fails the run on every engine, with or
// without measurements and hand-over, instead of giving counts or a state.
TEST(GpuRunRoad, UnusableStatesFailTheRunOnEveryEngine) {
  SettingsAndDevicesGuard guard;
  for (const char* backend : {"cedar_zentrix", "birch_zentrix"}) {
    for (bool transfer : {true, false}) {
      for (bool measured : {false, true}) {
        SCOPED_TRACE(std::string(backend) + (transfer ? " transfer" : "") + (measured ? " measured" : ""));
        auto circuit = MakeCircuitFromCounts(2, 2, "unusable", 0.0);
        circuit->rx(std::nan(""), 0);
        circuit->h(1);
        if (measured) circuit->measure(1, 1);
        auto job = RunQueued(*circuit, backend, transfer, 10);
        EXPECT_EQ(job->Status(), ERROR);
        EXPECT_FALSE(job->ResultRecord()->Success());
        EXPECT_TRUE(job->ResultRecord()->get_counts().empty());
      }
    }
  }
}

}  // namespace
}  // namespace zentrix
