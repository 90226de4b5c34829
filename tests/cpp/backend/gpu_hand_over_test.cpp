// The GPU engine's state handed to a CPU engine at the measurement boundary, on
// the host stand-in.
#include <gtest/gtest.h>

#include <type_traits>

#include "backend/core_engine.hpp"
#include "backend/gpu_engine_seam.hpp"
#include "backend_test_support.hpp"
#include "cuda/cuda_test_support.hpp"
#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/cu_engine_test_support.hpp"
#include "foundation/exceptions.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

using host_leaf::Call;

// A typed suite over float and double, so each TYPED_TEST body runs once per precision.
template <class T>
class GpuHandOver : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GpuHandOver, Precisions);

// Passed as the run's precision flag, so the hand-over sees a precision that matches the engine's
// element type.
template <class T>
constexpr bool kDouble = std::is_same_v<T, double>;

// Copies count complex values from device memory into a host vector. A failed copy is recorded as
// a non-fatal failure, and the zero-filled vector is returned.
template <class T>
std::vector<std::complex<T>> DeviceValues(const void* data, size_t count) {
  std::vector<std::complex<T>> values(count);
  EXPECT_TRUE(leaf::Memcpy(values.data(), data, count * sizeof(values[0]), CopyKind::DeviceToHost).Ok());
  return values;
}

// Slices, bonds and maps of the CPU engine equal the GPU engine's, bit for bit.
template <class T>
void ExpectSameChain(CuCoreEngine<T>& gpu, const CpuCoreEngine<T>& cpu) {
  const MpsState<T>& state = cpu.State();
  // Structure is checked with ASSERT before any values are read, so a shape mismatch stops the
  // comparison instead of reading out of range.
  ASSERT_EQ(state.tensors.size(), gpu.GetSiteCount());
  for (size_t i = 0; i < gpu.GetSiteCount(); ++i) {
    ASSERT_EQ(state.tensors[i].components.size(), gpu.GetSliceCount(i));
    EXPECT_EQ(state.tensors[i].maxBondDimension, gpu.GetSiteMaxBondDimension(i));
    for (size_t j = 0; j < gpu.GetSliceCount(i); ++j) {
      const auto& slice = *gpu.GetSites()[i]->Slices[j];
      const auto& component = state.tensors[i].components[j];
      ASSERT_EQ(static_cast<size_t>(component.rows()), slice.GetRows());
      ASSERT_EQ(static_cast<size_t>(component.cols()), slice.GetCols());
      const auto values = DeviceValues<T>(slice.GetData(), slice.GetRows() * slice.GetCols());
      // std::equal compares element by element in storage order with no tolerance, so the copy
      // must be exact.
      EXPECT_TRUE(std::equal(values.begin(), values.end(), component.data()));
    }
  }
  ASSERT_EQ(state.bonds.size(), gpu.GetBondCount());
  for (size_t i = 0; i < gpu.GetBondCount(); ++i) {
    std::vector<T> values(gpu.GetBondSize(i));
    ASSERT_TRUE(leaf::Memcpy(values.data(), gpu.GetBonds()[i]->GetData(), values.size() * sizeof(T),
                             CopyKind::DeviceToHost)
                    .Ok());
    EXPECT_EQ(state.bonds[i], values);
  }
  EXPECT_EQ(state.QubitIndexVector, gpu.GetQubitIndexVector());
  EXPECT_EQ(state.QubitSequenceVector, gpu.GetQubitSequenceVector());
}

TYPED_TEST(GpuHandOver, TheCpuEngineHoldsTheSameChainMapsAndShotSettings) {
  using T = TypeParam;
  // Scrambled returns the GPU engine with a dense reference; only the engine is used here.
  auto [gpu, dense] = Scrambled(MakeCuEngine<T>(3, 256), 3, 11, 4);
  // The remap, guide strings and shot base are set before the copy, so the test can check that
  // they carry over.
  gpu->QubitRemapVector = {2, 0, 1};
  gpu->guideStrings = {"101", "011"};
  gpu->shotBase = 4;
  // The first ShotEngineSettings field is the bond cap of 256 that MaxBondDimension reports below.
  auto engine = CopyGpuStateToCpu(*gpu, kDouble<T>, CuEngineRunSettings(), ShotEngineSettings{256, true, false, true});
  auto* cpu = dynamic_cast<CpuCoreEngine<T>*>(engine.get());
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(gpu->GetBondCount(), 3u);  // a fresh start keeps the trailing trivial bond
  ExpectSameChain(*gpu, *cpu);
  EXPECT_EQ(cpu->QubitRemapVector, gpu->QubitRemapVector);
  EXPECT_EQ(cpu->guideStrings, gpu->guideStrings);
  EXPECT_EQ(cpu->shotBase, 4u);
  // The shot's cap, not the constructor's 64, and no backup of its own.
  EXPECT_EQ(cpu->MaxBondDimension(), 256u);
  EXPECT_FALSE(cpu->HasBackup());
  // The two statevectors agree only up to the precision-dependent kStateTolerance.
  EXPECT_LT(MaxDistance(cpu->GetStatevector(), gpu->GetStatevector()), kStateTolerance<T>);
  EXPECT_EQ(gpu->GetSiteCount(), 3u);  // the GPU engine is left as it was
}

TYPED_TEST(GpuHandOver, TheCpuEngineGoesOnFromTheGpusDiscardedWeight) {
  using T = TypeParam;
  // A bond cap of 2 on five qubits forces truncation, which produces the discarded weight that the
  // next line requires.
  auto [gpu, dense] = Scrambled(MakeCuEngine<T>(5, 2), 5, 3, 20);
  ASSERT_GT(gpu->GetDiscardedWeight(), 1e-3);
  auto engine = CopyGpuStateToCpu(*gpu, kDouble<T>, CuEngineRunSettings(), ShotEngineSettings{2, true, false, true});
  // Compared with EXPECT_EQ, so the weight carries over exactly, not approximately.
  EXPECT_EQ(engine->GetDiscardedWeight(), gpu->GetDiscardedWeight());
}

TYPED_TEST(GpuHandOver, AnImportedStateHandsOverItsBondsOnly) {
  using T = TypeParam;
  auto gpu = MakeCuEngine<T>(3);
  // Amplitude 0.5 on indices 0, 3, 5 and 6 gives total probability 4 * 0.25 = 1.
  const Amplitudes psi = {0.5, 0, 0, 0.5, 0, 0.5, 0.5, 0};
  gpu->SetStatevector(3, psi);
  auto engine = CopyGpuStateToCpu(*gpu, kDouble<T>, CuEngineRunSettings(), ShotEngineSettings{});
  auto* cpu = dynamic_cast<CpuCoreEngine<T>*>(engine.get());
  ASSERT_NE(cpu, nullptr);
  // Three qubits yield two bonds here, one fewer than the three of a fresh start checked earlier.
  EXPECT_EQ(cpu->State().bonds.size(), 2u);
  ExpectSameChain(*gpu, *cpu);
  EXPECT_LT(MaxDistance(cpu->GetStatevector(), psi), kStateTolerance<T>);
}

TYPED_TEST(GpuHandOver, OnlyAGpuEngineOfTheRunsPrecisionIsHandedOver) {
  using T = TypeParam;
  auto gpu = MakeCuEngine<T>(2);
  auto cpu = MakeEngine<T>(2);
  const char* text = "Only a GPU engine of the run's precision can hand its state over to the CPU engine.";
  // Both failing cases raise the same message: a precision flag opposite to T, and a CPU engine
  // given as the source.
  EXPECT_EQ(cuda_test::ThrownText([&] { CopyGpuStateToCpu(*gpu, !kDouble<T>, CuEngineRunSettings(), {}); }), text);
  EXPECT_EQ(cuda_test::ThrownText([&] { CopyGpuStateToCpu(*cpu, kDouble<T>, CuEngineRunSettings(), {}); }), text);
}

TYPED_TEST(GpuHandOver, CopierLengthMismatchesNameThemselves) {
  using T = TypeParam;
  auto gpu = MakeCuEngine<T>(3);
  gpu->ApplyH(0);
  gpu->ApplyCX(0, 1);  // site 1 now holds 2 x 1 slices
  std::vector<std::complex<T>> slice(8);
  std::vector<T> bond(8);
  if constexpr (kDouble<T>) {
    // A length of 5 does not match the 2 x 1 slice, so the read throws. Each copier raises its own
    // numbered message.
    EXPECT_EQ(cuda_test::ThrownText([&] { gpu->get_tensor_data_d(1, 1, slice.data(), 5); }),
              "1. Invalid data length for transfer.");
    EXPECT_EQ(cuda_test::ThrownText([&] { gpu->get_bond_data_d(0, bond.data(), 1); }),
              "3. Invalid data length for transfer.");
    // Bond 2 accepts length 1, and the read fills bond[0] for the check at the end.
    gpu->get_bond_data_d(2, bond.data(), 1);
  } else {
    const size_t rows = gpu->GetSliceRows(1, 1);
    const size_t cols = gpu->GetSliceCols(1, 1);
    EXPECT_EQ(cuda_test::ThrownText([&] { gpu->get_tensor_data_f(1, 1, slice.data(), 5); }),
              "2. Invalid data length for transfer. get_tensor_data_f: 1 1 5 " + std::to_string(rows) + "X" +
                  std::to_string(cols));
    EXPECT_EQ(cuda_test::ThrownText([&] { gpu->get_bond_data_f(0, bond.data(), 1); }),
              "4. Invalid data length for transfer.");
    gpu->get_bond_data_f(2, bond.data(), 1);
  }
  EXPECT_EQ(bond[0], T(1));  // the trailing trivial bond
}

TEST(GpuHandOver, CopyDeviceToHostStagesInChunksOfAHundredMebibytes) {
  auto gpu = MakeCuEngine<float>(1);
  // 100 MiB is 104857600 bytes, so one extra byte needs two chunk copies through one pinned
  // staging buffer.
  const size_t bytes = 104857601;
  void* device = nullptr;
  ASSERT_TRUE(leaf::Malloc(&device, bytes).Ok());
  std::vector<unsigned char> host(bytes);
  const size_t copies = host_leaf::CallCount(Call::Memcpy);
  const size_t staging = host_leaf::CallCount(Call::MallocHost);
  gpu->CopyDeviceToHost(device, host.data(), bytes);
  EXPECT_EQ(host_leaf::CallCount(Call::Memcpy) - copies, 2u);
  EXPECT_EQ(host_leaf::CallCount(Call::MallocHost) - staging, 1u);
  // A failed chunk releases the staging buffer and says so.
  host_leaf::FailCall(Call::Memcpy, 2, host_leaf::kErrorIllegalAddress);
  // LiveNow is captured before the failing copy, so the comparison after it shows the staging
  // buffer was released.
  const auto before = host_leaf::LiveNow();
  EXPECT_EQ(cuda_test::ThrownText([&] { gpu->CopyDeviceToHost(device, host.data(), bytes); }),
            "Unable to copy from CUDA device memory.");
  EXPECT_EQ(host_leaf::LiveNow(), before);
  host_leaf::FailCall(Call::MallocHost, 1, host_leaf::kErrorMemoryAllocation);
  EXPECT_EQ(cuda_test::ThrownText([&] { gpu->CopyDeviceToHost(device, host.data(), bytes); }),
            "Unable to allocate host memory");
  // Injections are cleared so that later tests are not affected, then the device block is freed.
  host_leaf::ClearInjections();
  leaf::Free(device);
}

// The boundary of a run on a GPU holder asked to transfer: the holder then runs a
// CPU engine of its recorded precision, backed up only when more shots follow.
TYPED_TEST(GpuHandOver, TheBoundaryInstallsTheCpuEngineOrLeavesTheGpuOneOnFailure) {
  using T = TypeParam;
  // With 1 shot no backup is expected; with 3 shots one is.
  for (uint64_t shots : {1u, 3u}) {
    RunSettings settings = CuEngineRunSettings();
    settings.transfer_to_cpu = true;
    settings.quiet = true;
    auto gpu = std::make_unique<CuCoreEngine<T>>(3, 3, 0.0, settings);
    gpu->InitializeState(64, false, false, 0.0);
    CoreEngine holder(std::move(gpu), EngineKind{EngineFamily::Gpu, kDouble<T>}, settings);
    auto circuit = MakeTestCircuit(3, 3);
    circuit->h(0);
    circuit->cx(0, 1);
    circuit->measure(0, 0);
    PrepareForRun(*circuit, shots);
    // Running from instruction 0 reaches the measurement, where the holder replaces its GPU engine
    // with a CPU one.
    holder.ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, 0);
    EXPECT_EQ(holder.Kind().family, EngineFamily::Cpu);
    EXPECT_EQ(holder.Kind().double_precision, kDouble<T>);
    auto* cpu = dynamic_cast<CpuCoreEngine<T>*>(&holder.Engine());
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->HasBackup(), shots > 1);
  }

  // A copy that fails keeps the GPU engine in the holder and leaks nothing.
  RunSettings settings = CuEngineRunSettings();
  settings.transfer_to_cpu = true;
  settings.quiet = true;
  auto gpu = std::make_unique<CuCoreEngine<T>>(3, 3, 0.0, settings);
  gpu->InitializeState(64, false, false, 0.0);
  // The raw pointer is kept before the move, so the test can confirm afterwards that the holder
  // still has the same engine.
  EngineClass* original = gpu.get();
  CoreEngine holder(std::move(gpu), EngineKind{EngineFamily::Gpu, kDouble<T>}, settings);
  auto circuit = MakeTestCircuit(3, 3);
  circuit->h(0);
  circuit->measure(0, 0);
  PrepareForRun(*circuit, 2);
  const auto before = host_leaf::LiveNow();
  // The injected failure on a MallocHost call breaks the copy partway through the hand-over.
  host_leaf::FailCall(Call::MallocHost, 2, host_leaf::kErrorMemoryAllocation);
  EXPECT_EQ(cuda_test::ThrownText([&] { holder.ExecuteInstructions(*circuit, circuit->instruction_list, 0, false, 0); }),
            "Unable to allocate host memory");
  host_leaf::ClearInjections();
  EXPECT_EQ(holder.Kind().family, EngineFamily::Gpu);
  EXPECT_EQ(&holder.Engine(), original);
  // The count of pinned blocks must return to its earlier value, showing that nothing allocated
  // for the failed copy remains.
  EXPECT_EQ(host_leaf::LiveNow().pinned_blocks, before.pinned_blocks);
}

}  // namespace
}  // namespace zentrix::testing
