// The engine factory: which engine class a run gets from its settings snapshot
// and the circuit's measurement facts.
#include <gtest/gtest.h>

#include "backend/core_engine.hpp"
#include "backend/engine_factory.hpp"
#include "backend_test_support.hpp"
#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

// In these rows, cedar_zentrix and maple_zentrix always give the CPU family. birch_zentrix gives
// the CPU family only with transfer on, the first measurement at 0, and all measurements terminal.
// The precision in the kind always matches the snapshot's.
TEST(EngineFactory, ChoosesTheEngineClassFromBackendAndCircuit) {
  struct Case {
    const char* backend;
    bool transfer_to_cpu;
    // The position of the first measurement in the instruction list: h then measure gives 1, as
    // the last test checks.
    int64_t first_measurement;
    // True when no gate follows a measurement.
    bool all_terminal;
    EngineFamily family;
  };
  const Case cases[] = {
      {"cedar_zentrix", false, 3, false, EngineFamily::Cpu},
      {"maple_zentrix", true, 3, false, EngineFamily::Cpu},
      {"maple_zentrix", false, 0, true, EngineFamily::Cpu},
      {"birch_zentrix", true, 0, true, EngineFamily::Cpu},   // measurements only
      {"birch_zentrix", true, 2, true, EngineFamily::Gpu},   // a gate before the first measurement
      {"birch_zentrix", true, 0, false, EngineFamily::Gpu},  // a gate after a measurement
      {"birch_zentrix", false, 0, true, EngineFamily::Gpu},
      {"Cedar_zentrix", true, 3, false, EngineFamily::Gpu},  // names compare exactly
      {"", false, 0, false, EngineFamily::Gpu},
  };
  for (const Case& c : cases) {
    for (bool doublePrecision : {false, true}) {
      SCOPED_TRACE(std::string(c.backend) + (doublePrecision ? " double" : " float"));
      RunSettings settings = testing::BackendRunSettings(doublePrecision);
      settings.backend_name = c.backend;
      settings.transfer_to_cpu = c.transfer_to_cpu;
      EXPECT_EQ(detail::ChooseEngineKind(settings, c.first_measurement, c.all_terminal),
                (EngineKind{c.family, doublePrecision}));
    }
  }
}

TEST(EngineFactory, MakesTheCpuEngineOfTheSnapshotsPrecision) {
  // The process-wide flag says the opposite of the snapshot: the snapshot wins.
  const bool processWide = DoublePrecisionEnabled.load();
  for (bool doublePrecision : {false, true}) {
    DoublePrecisionEnabled.store(!doublePrecision);
    // The first two fields become the engine's qubit and clbit counts, 3 and 2, as checked below.
    const EngineRequest request{3, 2, 1, 0.5, true};
    // The backend name is left as BackendRunSettings sets it, and for that name the factory gives
    // the CPU family.
    auto holder = MakeCoreEngine(request, testing::BackendRunSettings(doublePrecision));
    EXPECT_EQ(holder->Kind(), (EngineKind{EngineFamily::Cpu, doublePrecision}));
    EngineClass& engine = holder->Engine();
    EXPECT_EQ(dynamic_cast<CpuCoreEngine<double>*>(&engine) != nullptr, doublePrecision);
    EXPECT_EQ(dynamic_cast<CpuCoreEngine<float>*>(&engine) != nullptr, !doublePrecision);
    EXPECT_EQ(engine.GetNumQubits(), 3u);
    EXPECT_EQ(engine.GetNumClbits(), 2u);
    // A freshly made holder reports no peak memory and is not yet initialized.
    EXPECT_EQ(holder->peakMemoryBytes, 0u);
    EXPECT_FALSE(holder->initialized);
  }
  DoublePrecisionEnabled.store(processWide);
}

TEST(EngineFactory, MakesTheGpuEngineOfTheSnapshotsPrecision) {
  for (bool doublePrecision : {false, true}) {
    RunSettings settings = testing::BackendRunSettings(doublePrecision);
    settings.backend_name = "birch_zentrix";
    auto holder = MakeCoreEngine(EngineRequest{2, 2, 1, 0.0, false}, settings);
    EXPECT_EQ(holder->Kind(), (EngineKind{EngineFamily::Gpu, doublePrecision}));
    EngineClass& engine = holder->Engine();
    EXPECT_EQ(dynamic_cast<CuCoreEngine<double>*>(&engine) != nullptr, doublePrecision);
    EXPECT_EQ(dynamic_cast<CuCoreEngine<float>*>(&engine) != nullptr, !doublePrecision);
    EXPECT_EQ(engine.GetNumQubits(), 2u);
    EXPECT_EQ(engine.GetNumClbits(), 2u);
  }
}

// The request reads its facts from the prepared circuit. The measurement follows one gate, so
// first_measurement is 1, and it ends the list, so all_terminal is true.
TEST(EngineFactory, RequestTakesTheCircuitsPreparedFacts) {
  auto circuit = testing::MakeTestCircuit(3, 2);
  circuit->h(0);
  circuit->measure(0, 0);
  circuit->global_phase = 0.25;
  testing::PrepareForRun(*circuit, 1);
  const EngineRequest request = EngineRequest::For(*circuit);
  EXPECT_EQ(request.num_qubits, 3u);
  EXPECT_EQ(request.num_clbits, 2u);
  EXPECT_EQ(request.first_measurement, 1);
  EXPECT_TRUE(request.all_terminal);
  EXPECT_EQ(request.global_phase, 0.25);
}

}  // namespace
}  // namespace zentrix
