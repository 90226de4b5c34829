// The GPU engine's snapshots and state-file section: the CPU engine's layout and
// checks, read across the two engine families.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cu_engine_test_support.hpp"
#include "cuda/cuda_test_support.hpp"
#include "engine/engine_state_format.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

template <class T>
class CuSnapshot : public ::testing::Test {
 protected:
  // Also built on the real leaf, where a machine without a device skips.
  void SetUp() override {
    if (!cuda_test::DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
  }
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CuSnapshot, Precisions);

using Bytes = std::vector<unsigned char>;

class TempFile {
 public:
  TempFile()
      : path(std::filesystem::temp_directory_path() /
             ("cu_snapshot_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".bin")) {}
  ~TempFile() { std::filesystem::remove(path); }
  Bytes Read() const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const Bytes& bytes) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path path;

 private:
  static inline int counter = 0;
};

template <class Engine>
void Save(Engine& engine, const TempFile& file) {
  std::ofstream out(file.path, std::ios::binary);
  engine.SaveSystemState(out);
}

template <class Engine>
void Load(Engine& engine, const TempFile& file) {
  std::ifstream in(file.path, std::ios::binary);
  engine.LoadSystemState(in);
}

Bytes BlockBytes(const EngineSnapshotBlock& block) {
  uint64_t total = 0;
  std::memcpy(&total, block.get(), sizeof(total));
  const auto* begin = reinterpret_cast<const unsigned char*>(block.get());
  return Bytes(begin, begin + total);
}

template <class T>
void ExpectSameState(const MpsState<T>& a, const MpsState<T>& b) {
  ASSERT_EQ(a.tensors.size(), b.tensors.size());
  for (size_t i = 0; i < a.tensors.size(); ++i) {
    EXPECT_EQ(a.tensors[i].components, b.tensors[i].components) << i;
    EXPECT_EQ(a.tensors[i].maxBondDimension, b.tensors[i].maxBondDimension);
    EXPECT_EQ(a.tensors[i].threadCountA, b.tensors[i].threadCountA);
    EXPECT_EQ(a.tensors[i].threadCountB, b.tensors[i].threadCountB);
  }
  EXPECT_EQ(a.bonds, b.bonds);
  EXPECT_EQ(a.QubitIndexVector, b.QubitIndexVector);
  EXPECT_EQ(a.QubitSequenceVector, b.QubitSequenceVector);
}

TYPED_TEST(CuSnapshot, OneQubitLayoutsAreTheCpuEnginesByteForByte) {
  using T = TypeParam;
  auto gpu = MakeCuEngine<T>(1);
  auto cpu = MakeEngine<T>(1);
  const Bytes gpuBlock = BlockBytes(gpu->CreateSnapshot());
  EXPECT_EQ(gpuBlock.size(), (std::is_same_v<T, float> ? 168u : 192u));
  EXPECT_EQ(gpuBlock, BlockBytes(cpu->CreateSnapshot()));
  TempFile gpuFile;
  TempFile cpuFile;
  Save(*gpu, gpuFile);
  Save(*cpu, cpuFile);
  if constexpr (std::is_same_v<T, float>) {
    EXPECT_EQ(gpuFile.Read().size(), 194u);
  }
  EXPECT_EQ(gpuFile.Read(), cpuFile.Read());
}

TYPED_TEST(CuSnapshot, SnapshotsAndSectionsRestoreBitForBit) {
  using T = TypeParam;
  for (bool viaFile : {false, true}) {
    SCOPED_TRACE(viaFile ? "section" : "snapshot");
    auto [engine, dense] = Scrambled(MakeCuEngine<T>(4, 32), 4, 3, 6);
    const MpsState<T> before = engine->StageToHost();
    TempFile file;
    EngineSnapshotBlock block = engine->CreateSnapshot();
    if (viaFile) Save(*engine, file);
    engine->ApplyX(0);
    engine->ApplyCX(0, 3);
    if (viaFile) {
      Load(*engine, file);
    } else {
      engine->RestoreSnapshot(*block);
    }
    ExpectSameState(engine->StageToHost(), before);
    EXPECT_LT(MaxDistance(engine->GetStatevector(), dense.amplitudes()), kStateTolerance<T>);
    // The first run after a load keeps it; the next starts from zero.
    engine->InitializeState(32, false, false, 0.0);
    ExpectSameState(engine->StageToHost(), before);
    engine->InitializeState(32, false, false, 0.0);
    EXPECT_EQ(engine->GetStatevector()[0], std::complex<double>(1.0));
  }
}

TYPED_TEST(CuSnapshot, EachFamilyLoadsWhatTheOtherWrote) {
  using T = TypeParam;
  for (bool viaFile : {false, true}) {
    SCOPED_TRACE(viaFile ? "section" : "snapshot");
    auto [cpu, cpuDense] = ScrambledState<T>(4, 8, 6);
    auto [gpu, gpuDense] = Scrambled(MakeCuEngine<T>(4), 4, 9, 6);
    auto gpuReader = MakeCuEngine<T>(4);
    auto cpuReader = MakeEngine<T>(4);
    if (viaFile) {
      TempFile fromCpu;
      TempFile fromGpu;
      Save(*cpu, fromCpu);
      Save(*gpu, fromGpu);
      Load(*gpuReader, fromCpu);
      Load(*cpuReader, fromGpu);
    } else {
      gpuReader->RestoreSnapshot(*cpu->CreateSnapshot());
      cpuReader->RestoreSnapshot(*gpu->CreateSnapshot());
    }
    ExpectSameState(gpuReader->StageToHost(), cpu->State());
    ExpectSameState(cpuReader->State(), gpu->StageToHost());
    EXPECT_LT(MaxDistance(gpuReader->GetStatevector(), cpuDense.amplitudes()), kStateTolerance<T>);
    EXPECT_LT(MaxDistance(cpuReader->GetStatevector(), gpuDense.amplitudes()), kStateTolerance<T>);
  }
}

TYPED_TEST(CuSnapshot, RefusedDataLeavesTheStateAsItWas) {
  using T = TypeParam;
  auto [engine, dense] = Scrambled(MakeCuEngine<T>(2), 2, 4, 3);
  const MpsState<T> before = engine->StageToHost();
  auto threeQubits = MakeCuEngine<T>(3);
  auto withClbits = std::make_unique<CuCoreEngine<T>>(2, 2, 0.0, CuEngineRunSettings());
  withClbits->InitializeState(64, false, false, 0.0);

  TempFile good;
  Save(*engine, good);
  const Bytes section = good.Read();
  TempFile badTag;
  Bytes tagged = section;
  tagged[8] = 'X';
  badTag.Write(tagged);
  TempFile badTotal;
  Bytes resized = section;
  resized[30] += 16;  // the body's total, just after the tag
  badTotal.Write(resized);
  TempFile truncated;
  truncated.Write(Bytes(section.begin(), section.begin() + 60));

  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { engine->RestoreSnapshot(*threeQubits->CreateSnapshot()); }, QubitCountMismatch(3, 2)},
      {[&] { engine->RestoreSnapshot(*withClbits->CreateSnapshot()); }, ClbitCountMismatch(2, 0)},
      {[&] { Load(*engine, badTag); }, kEngineStateTagMismatch},
      {[&] { Load(*engine, badTotal); }, "Memory Sizes are not matching."},
      {[&] { Load(*engine, truncated); }, ""},
  };
  for (const auto& [call, text] : cases) {
    const std::string thrown = cuda_test::ThrownText(call);
    EXPECT_NE(thrown, "nothing thrown");
    EXPECT_EQ(thrown.substr(0, text.size()), text);
    ExpectSameState(engine->StageToHost(), before);
  }
  // Nothing was loaded: the next run starts from zero.
  engine->InitializeState(64, false, false, 0.0);
  EXPECT_EQ(engine->GetStatevector()[0], std::complex<double>(1.0));
}

// Damaged sections and blocks: a documented error or a consistent state, never a
// crash, and after a refusal the engine as it was.
TYPED_TEST(CuSnapshot, DamagedDataIsRefusedWithDocumentedTextsAndChangesNothing) {
  using T = TypeParam;
  auto [engine, dense] = Scrambled(MakeCuEngine<T>(3), 3, 5, 5);
  TempFile good;
  Save(*engine, good);
  const Bytes section = good.Read();
  const EngineSnapshotBlock block = engine->CreateSnapshot();
  const Bytes blockBytes = BlockBytes(block);
  const char* documented[] = {"Invalid file provided.", "Number of qubits is not matching.",
                              "Number of clbits is not matching.", "Qubit States are not matching.",
                              "Memory Sizes are not matching.", "Error reading from file"};
  std::mt19937_64 rng(17);
  TempFile damaged;
  for (int round = 0; round < 400; ++round) {
    const bool viaFile = round % 2 == 0;
    Bytes bytes = viaFile ? section : blockBytes;
    const size_t at = std::uniform_int_distribution<size_t>(viaFile ? 30 : 0, bytes.size() - 1)(rng);
    if (round % 5 == 0 && viaFile) {
      bytes.resize(at);
    } else {
      bytes[at] = static_cast<unsigned char>(rng());
    }
    // The current state is the reference for this round: a load that passes may change it.
    const MpsState<T> before = engine->StageToHost();
    std::string thrown;
    try {
      if (viaFile) {
        damaged.Write(bytes);
        Load(*engine, damaged);
      } else {
        // The block keeps its own size, so the reader is bounded by the stored total.
        std::vector<uint64_t> storage((bytes.size() + 7) / 8);
        std::memcpy(storage.data(), bytes.data(), bytes.size());
        uint64_t total = 0;
        std::memcpy(&total, storage.data(), sizeof(total));
        if (total > bytes.size()) continue;
        engine->RestoreSnapshot(*reinterpret_cast<const EngineSnapshot*>(storage.data()));
      }
    } catch (const RunTimeError& error) {
      thrown = error.what();
    }
    if (thrown.empty()) continue;
    bool known = false;
    for (const char* text : documented) known = known || thrown.rfind(text, 0) == 0;
    EXPECT_TRUE(known) << thrown;
    ExpectSameState(engine->StageToHost(), before);
  }
}

}  // namespace
}  // namespace zentrix::testing
