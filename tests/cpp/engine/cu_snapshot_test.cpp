// Snapshots and state-file sections read across the two engine families (each
// engine's own round trips and checks are in engine_snapshot_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cu_engine_test_support.hpp"
#include "cuda/cuda_test_support.hpp"

namespace zentrix::testing {
namespace {

// Typed fixture: every test below runs once with float and once with double, and SetUp skips it
// when no CUDA device is present.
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

// Each instance gets its own path from the process id and a per-process counter, so the two files
// in one test never collide; the destructor deletes the file when the test scope ends.
class TempFile {
 public:
  TempFile()
      : path(std::filesystem::temp_directory_path() /
             ("cu_snapshot_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".bin")) {}
  ~TempFile() { std::filesystem::remove(path); }
  // Reads the whole file as raw bytes, giving an empty vector if the file cannot be opened.
  Bytes Read() const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path path;

 private:
  static inline int counter = 0;
};

// The stream is closed when this function returns, so the file is complete before Read or Load
// opens it.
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

// The block's first eight bytes hold its total length in bytes, counted from the block's start, so
// the copy covers that length prefix as well as the body.
Bytes BlockBytes(const EngineSnapshotBlock& block) {
  uint64_t total = 0;
  std::memcpy(&total, block.get(), sizeof(total));
  const auto* begin = reinterpret_cast<const unsigned char*>(block.get());
  return Bytes(begin, begin + total);
}

// Components are compared exactly, with no tolerance, so a layout or rounding change in either
// family fails here; the tensor index is printed on failure.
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

// Fixed sizes pin the layout: 168 bytes for float, 192 for double, and the GPU block must match
// the CPU block byte for byte.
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
  // The saved file's size is pinned only for float; both precisions still compare the two files
  // byte for byte.
  if constexpr (std::is_same_v<T, float>) {
    EXPECT_EQ(gpuFile.Read().size(), 194u);
  }
  EXPECT_EQ(gpuFile.Read(), cpuFile.Read());
}

// Each reader loads what the other family wrote, first through an in-memory snapshot and then
// through a state file.
TYPED_TEST(CuSnapshot, EachFamilyLoadsWhatTheOtherWrote) {
  using T = TypeParam;
  for (bool viaFile : {false, true}) {
    SCOPED_TRACE(viaFile ? "section" : "snapshot");
    auto [cpu, cpuDense] = ScrambledState<T>(4, 8, 6);
    // Seeds 8 and 9 give the two sources different states, so each reader can only match the
    // writer it loaded from.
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
    // StageToHost copies the device chain to the host so it can be compared exactly; the
    // statevectors are compared within a tolerance.
    ExpectSameState(gpuReader->StageToHost(), cpu->State());
    ExpectSameState(cpuReader->State(), gpu->StageToHost());
    EXPECT_LT(MaxDistance(gpuReader->GetStatevector(), cpuDense.amplitudes()), kStateTolerance<T>);
    EXPECT_LT(MaxDistance(cpuReader->GetStatevector(), gpuDense.amplitudes()), kStateTolerance<T>);
  }
}

}  // namespace
}  // namespace zentrix::testing
