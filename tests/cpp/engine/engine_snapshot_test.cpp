// The state of both engines moved out and back in: the snapshot block and the
// engine section of the system-state file, their byte layout, the checks of the
// readers and their behaviour on damaged data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "both_engines.hpp"
#include "cuda/cuda_test_support.hpp"
#include "foundation/binary_io.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix::testing {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* kTag = "ZNTXSTATEFILEMARKER01";
constexpr size_t kTagBytes = 8 + 21 + 1;
constexpr const char* kInconsistent = "Invalid file provided. Inconsistent engine state.";

// Little-endian fields appended one by one, as the layout lists them.
class FieldWriter {
 public:
  void U64(uint64_t value) {
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<unsigned char>(value >> (8 * k)));
  }
  template <class T>
  void Real(T value) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
  }
  template <class T>
  void Element(T real, T imag) {
    Real(real);
    Real(imag);
  }
  void Text(const std::string& text) {
    U64(text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
  }
  Bytes bytes;
};

void PutU64(Bytes& bytes, size_t offset, uint64_t value) {
  for (int k = 0; k < 8; ++k) bytes[offset + k] = static_cast<unsigned char>(value >> (8 * k));
}
template <class T>
void PutReal(Bytes& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Where the saved state goes: an engine section in a file (behind the tag) or a
// snapshot block.
enum class Channel { Stream, Block };

const char* ChannelName(Channel channel) { return channel == Channel::Stream ? "stream" : "block"; }

class StateFile {
 public:
  StateFile() {
    std::string pattern = std::filesystem::temp_directory_path() / "zentrix_snapshot_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    directory_ = pattern;
    path_ = (directory_ / "engine.bin").string();
  }
  ~StateFile() { std::filesystem::remove_all(directory_); }
  const std::string& path() const { return path_; }

  // Written as a new file: truncating one that holds data makes ext4 flush it to disk on
  // close, which would slow the many loads of the damaged-data test a hundredfold.
  void Write(const Bytes& bytes) const {
    std::filesystem::remove(path_);
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes Read() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path directory_;
  std::string path_;
};

StateFile& SharedFile() {
  static StateFile file;
  return file;
}

// The section bytes (tag first) or the whole block (padding last).
Bytes Save(EngineClass& engine, Channel channel) {
  if (channel == Channel::Stream) {
    {
      std::filesystem::remove(SharedFile().path());
      std::ofstream out(SharedFile().path(), std::ios::binary | std::ios::trunc);
      engine.SaveSystemState(out);
    }
    return SharedFile().Read();
  }
  EngineSnapshotBlock block = engine.CreateSnapshot();
  uint64_t total;
  std::memcpy(&total, block.get(), sizeof(total));
  const auto* first = reinterpret_cast<const unsigned char*>(block.get());
  return Bytes(first, first + total);
}

// A block is handed over in storage of exactly its own size, so a read past it is seen.
void Load(EngineClass& engine, Channel channel, const Bytes& bytes) {
  if (channel == Channel::Stream) {
    SharedFile().Write(bytes);
    std::ifstream in(SharedFile().path(), std::ios::binary);
    engine.LoadSystemState(in);
    return;
  }
  EngineSnapshotBlock block(static_cast<EngineSnapshot*>(std::malloc(bytes.size())));
  std::memcpy(block.get(), bytes.data(), bytes.size());
  engine.RestoreSnapshot(*block);
}

size_t BodyOffset(Channel channel) { return channel == Channel::Stream ? kTagBytes : 0; }

// The RunTimeError text of a failed load, "" after a successful one; any other exception fails the test.
std::string LoadError(EngineClass& engine, Channel channel, const Bytes& bytes) {
  try {
    Load(engine, channel, bytes);
  } catch (const RunTimeError& error) {
    return error.what();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "not a RunTimeError: " << typeid(error).name() << ": " << error.what();
    return "other exception";
  }
  return "";
}

template <class Engine>
std::unique_ptr<Engine> ZeroEngine(size_t qubits, size_t clbits, size_t maxBondDimension = 64) {
  auto engine = std::make_unique<Engine>(qubits, clbits, 0.0, Chain<Engine>::Settings());
  engine->InitializeState(maxBondDimension, false, false, 0.0);
  return engine;
}

template <class T>
void ExpectSameState(const MpsState<T>& actual, const MpsState<T>& expected) {
  ASSERT_EQ(actual.tensors.size(), expected.tensors.size());
  for (size_t p = 0; p < expected.tensors.size(); ++p) {
    const QubitTensor<T>& a = actual.tensors[p];
    const QubitTensor<T>& e = expected.tensors[p];
    EXPECT_EQ(a.maxBondDimension, e.maxBondDimension);
    EXPECT_EQ(a.threadCountA, e.threadCountA);
    EXPECT_EQ(a.threadCountB, e.threadCountB);
    ASSERT_EQ(a.components.size(), e.components.size());
    for (size_t k = 0; k < e.components.size(); ++k) {
      ASSERT_EQ(a.components[k].rows(), e.components[k].rows());
      ASSERT_EQ(a.components[k].cols(), e.components[k].cols());
      EXPECT_EQ(std::memcmp(a.components[k].data(), e.components[k].data(),
                            e.components[k].size() * sizeof(std::complex<T>)),
                0)
          << "site " << p << " component " << k;
    }
  }
  ASSERT_EQ(actual.bonds.size(), expected.bonds.size());
  for (size_t b = 0; b < expected.bonds.size(); ++b) {
    ASSERT_EQ(actual.bonds[b].size(), expected.bonds[b].size());
    EXPECT_EQ(std::memcmp(actual.bonds[b].data(), expected.bonds[b].data(), expected.bonds[b].size() * sizeof(T)), 0);
  }
  EXPECT_EQ(actual.QubitIndexVector, expected.QubitIndexVector);
  EXPECT_EQ(actual.QubitSequenceVector, expected.QubitSequenceVector);
}

bool SameAmplitudes(const Amplitudes& a, const Amplitudes& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

template <class E>
class EngineSnapshot : public ::testing::Test {
 protected:
  // Also built on the real leaf, where a machine without a device skips the GPU engine.
  void SetUp() override {
    if (Chain<E>::kOnDevice && !cuda_test::DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
  }
};
TYPED_TEST_SUITE(EngineSnapshot, BothEngines);

// ---- Layout ----------------------------------------------------------------

// The zero state of n qubits as the layout lays it out, written field by field.
template <class T>
Bytes ExpectedZeroBody(uint64_t qubits, uint64_t clbits, uint64_t maxBondDimension, uint64_t total) {
  FieldWriter w;
  w.U64(total);
  w.U64(qubits);
  w.U64(clbits);
  w.U64(qubits);  // sites
  for (uint64_t p = 0; p < qubits; ++p) {
    w.U64(maxBondDimension);
    w.U64(4);  // thread count A of EngineRunSettings
    w.U64(8);  // thread count B
    w.U64(2);
    w.U64(1);
    w.U64(1);
    w.Element<T>(1, 0);
    w.U64(1);
    w.U64(1);
    w.Element<T>(0, 0);
  }
  w.U64(qubits);  // bonds: one [1] per site
  for (uint64_t p = 0; p < qubits; ++p) {
    w.U64(1);
    w.Real<T>(1);
  }
  w.U64(qubits);
  for (uint64_t q = 0; q < qubits; ++q) w.U64(q);
  w.U64(qubits);
  for (uint64_t q = 0; q < qubits; ++q) w.U64(q);
  return w.bytes;
}

TYPED_TEST(EngineSnapshot, ZeroStatesAreLaidOutFieldByField) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  constexpr bool kDouble = std::is_same_v<T, double>;
  struct Case {
    uint64_t qubits;
    uint64_t body_bytes;  // exact size of the body
    uint64_t total;       // rounded to 16 (double) or 8 (single)
  };
  const Case cases[] = {kDouble ? Case{2, 312, 320} : Case{2, 272, 272},
                        kDouble ? Case{1, 184, 192} : Case{1, 164, 168}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qubits);
    auto engine = ZeroEngine<TypeParam>(c.qubits, 3, 48);
    const Bytes body = ExpectedZeroBody<T>(c.qubits, 3, 48, c.total);
    ASSERT_EQ(body.size(), c.body_bytes);

    FieldWriter section;
    section.Text(kTag);
    section.bytes.insert(section.bytes.end(), body.begin(), body.end());
    EXPECT_EQ(Save(*engine, Channel::Stream), section.bytes);

    Bytes block = body;
    block.resize(c.total, 0);  // the padding is zeroed
    EXPECT_EQ(Save(*engine, Channel::Block), block);
  }
}

TYPED_TEST(EngineSnapshot, EngineWithoutSitesCountsOnlyItsMaps) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  auto engine = ZeroEngine<TypeParam>(2, 0);
  engine->ReleaseTensors();
  // 32 + 8 + 16 + 8 * 2 + 8 * 2 = 88 bytes, rounded.
  FieldWriter w;
  w.U64(std::is_same_v<T, double> ? 96 : 88);
  for (uint64_t value : {2, 0, 0, 0, 2, 0, 1, 2, 0, 1}) w.U64(value);
  const Bytes block = Save(*engine, Channel::Block);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 88), w.bytes);
  // Such a state loads back into an engine without sites.
  auto target = ZeroEngine<TypeParam>(2, 0);
  target->ReleaseTensors();
  EXPECT_EQ(LoadError(*target, Channel::Block, block), "");
  EXPECT_EQ(LoadError(*target, Channel::Stream, Save(*engine, Channel::Stream)), "");
}

// ---- Round trips -------------------------------------------------------------

TYPED_TEST(EngineSnapshot, RoundTripIsBitExactAndTheNextRunKeepsTheState) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  for (Channel channel : {Channel::Stream, Channel::Block}) {
    SCOPED_TRACE(ChannelName(channel));
    auto [source, dense] = Scrambled(Kind::Make(6), 6, 11, 14);
    ASSERT_NE(source->GetQubitIndexVector(), (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    const Amplitudes before = source->GetStatevector();
    ASSERT_LT(MaxDistance(before, dense.amplitudes()), kStateTolerance<T>);

    const MpsState<T> saved = Kind::Stage(*source);
    const Bytes bytes = Save(*source, channel);
    ExpectSameState(Kind::Stage(*source), saved);  // saving changes nothing

    auto target = Kind::Make(6);
    ASSERT_EQ(LoadError(*target, channel, bytes), "");
    ExpectSameState(Kind::Stage(*target), saved);
    EXPECT_TRUE(SameAmplitudes(target->GetStatevector(), before));
    // The source itself, changed since, takes its own state back.
    source->ApplyX(0);
    source->ApplyCX(0, 3);
    ASSERT_EQ(LoadError(*source, channel, bytes), "");
    ExpectSameState(Kind::Stage(*source), saved);
    // The next run starts from the loaded state, once.
    target->InitializeState(64, false, false, 0.0);
    ExpectSameState(Kind::Stage(*target), saved);
    target->InitializeState(64, false, false, 0.0);
    EXPECT_EQ(target->GetStatevector()[0], std::complex<double>(1.0));
  }
}

TYPED_TEST(EngineSnapshot, ImportedStateKeepsItsShorterBondList) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(3);
  std::normal_distribution<double> normal;
  Amplitudes psi(size_t{1} << 5);
  for (auto& a : psi) a = {normal(rng), normal(rng)};
  for (Channel channel : {Channel::Stream, Channel::Block}) {
    SCOPED_TRACE(ChannelName(channel));
    TypeParam source(5, 2, 0.0, Kind::Settings());
    source.SetStatevector(5, psi);
    ASSERT_EQ(Kind::Stage(source).bonds.size(), 4u);
    auto target = ZeroEngine<TypeParam>(5, 2);
    ASSERT_EQ(LoadError(*target, channel, Save(source, channel)), "");
    ExpectSameState(Kind::Stage(*target), Kind::Stage(source));
    EXPECT_TRUE(SameAmplitudes(target->GetStatevector(), source.GetStatevector()));
  }
}

TYPED_TEST(EngineSnapshot, BlockAndSectionCarryTheSameBody) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  auto [engine, dense] = Scrambled(Kind::Make(4), 4, 2, 6);
  const Bytes section = Save(*engine, Channel::Stream);
  Bytes block = Save(*engine, Channel::Block);
  const Bytes body(section.begin() + kTagBytes, section.end());
  ASSERT_LE(body.size(), block.size());
  EXPECT_LT(block.size() - body.size(), 2 * sizeof(T));
  EXPECT_EQ(Bytes(block.begin(), block.begin() + body.size()), body);
}

// As in a system-state file: a head before the section, more data after it.
TYPED_TEST(EngineSnapshot, SectionIsReadFromWhereTheStreamStands) {
  using Kind = Chain<TypeParam>;
  auto [source, dense] = Scrambled(Kind::Make(4), 4, 8, 6);
  StateFile file;
  {
    std::ofstream out(file.path(), std::ios::binary);
    WriteBinaryString(out, "file head");
    source->SaveSystemState(out);
    WriteBinaryValue<uint64_t>(out, 77);
  }
  std::ifstream in(file.path(), std::ios::binary);
  ASSERT_EQ(ReadBinaryString(in), "file head");
  auto target = Kind::Make(4);
  target->LoadSystemState(in);
  ExpectSameState(Kind::Stage(*target), Kind::Stage(*source));
  EXPECT_EQ(ReadBinaryValue<uint64_t>(in), 77u);
}

TYPED_TEST(EngineSnapshot, FailedWriteIsReported) {
  auto engine = ZeroEngine<TypeParam>(2, 0);
  std::ofstream closed;
  try {
    engine->SaveSystemState(closed);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Error writing to file.");
  }
}

// ---- Checks ------------------------------------------------------------------

// Each failed load leaves the engine's state as it was and the loaded-state mark cleared.
TYPED_TEST(EngineSnapshot, MismatchesAreReportedInOrderAndChangeNothing) {
  using Kind = Chain<TypeParam>;
  using T = typename Kind::Real;
  const uint64_t total = std::is_same_v<T, double> ? 320 : 272;  // two qubits in the zero state
  struct Case {
    const char* what;
    size_t source_qubits;
    size_t source_clbits;
    size_t target_qubits;
    size_t target_clbits;
    bool release_target;
    int alter_tag;     // character of the tag changed, or -1
    uint64_t new_total;  // 0: as written
    std::string message;
  };
  const Case cases[] = {
      {"qubits first", 5, 2, 4, 3, false, -1, 0, "Number of qubits is not matching. Given: 5 Actual: 4"},
      {"clbits", 2, 3, 2, 4, false, -1, 0, "Number of clbits is not matching. Given: 3 Actual: 4"},
      {"sites", 2, 1, 2, 1, true, -1, 0, "Qubit States are not matching. Given: 2 Actual: 0"},
      {"tag", 2, 1, 2, 1, false, 7, 0, "Invalid file provided. Key string does not match."},
      {"tag before counts", 5, 1, 2, 1, false, 20, 0, "Invalid file provided. Key string does not match."},
      {"total", 2, 1, 2, 1, false, -1, total + 16,
       "Memory Sizes are not matching. Given: " + std::to_string(total + 16) + " Found: " + std::to_string(total)},
  };
  for (Channel channel : {Channel::Stream, Channel::Block}) {
    for (const Case& c : cases) {
      if (c.alter_tag >= 0 && channel == Channel::Block) continue;  // a block has no tag
      SCOPED_TRACE(std::string(ChannelName(channel)) + ": " + c.what);
      auto source = ZeroEngine<TypeParam>(c.source_qubits, c.source_clbits);
      Bytes bytes = Save(*source, channel);
      if (c.alter_tag >= 0) bytes[8 + c.alter_tag] ^= 0x20;
      if (c.new_total != 0) {
        PutU64(bytes, BodyOffset(channel), c.new_total);
        if (channel == Channel::Block) bytes.resize(c.new_total, 0);  // a block is as long as it says
      }

      // A target holding a loaded state of its own, so that the mark is set before the failure.
      auto [donor, dense] = Scrambled(Kind::Make(c.target_qubits), c.target_qubits, 4, 6);
      auto target = ZeroEngine<TypeParam>(c.target_qubits, c.target_clbits);
      TypeParam carrier(c.target_qubits, c.target_clbits, 0.0, Kind::Settings());
      carrier.SetStatevector(c.target_qubits, donor->GetStatevector());
      ASSERT_EQ(LoadError(*target, channel, Save(carrier, channel)), "");
      if (c.release_target) target->ReleaseTensors();
      const MpsState<T> before = Kind::Stage(*target);

      EXPECT_EQ(LoadError(*target, channel, bytes), c.message);
      ExpectSameState(Kind::Stage(*target), before);
      if (!c.release_target) {
        target->InitializeState(64, false, false, 0.0);
        EXPECT_EQ(target->GetStatevector()[0], std::complex<double>(1.0)) << "loaded-state mark still set";
      }
    }
  }
}

// Offsets in the body of two qubits in the zero state, double precision, clbits 0.
TEST(CpuSnapshotConsistency, InconsistentContentIsRefused) {
  struct Patch {
    const char* what;
    size_t offset;
    uint64_t value;  // written as a u64, unless real is set
    bool real;
    double real_value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Patch patches[] = {
      {"three components", 56, 3, false, 0},
      {"first site with two rows", 64, 2, false, 0},
      {"components of unequal widths", 104, 2, false, 0},
      {"rows unlike the columns before", 160, 2, false, 0},
      {"last site with two columns", 168, 2, false, 0},
      {"no rows", 64, 0, false, 0},
      {"no bonds", 224, 0, false, 0},
      {"three bonds", 224, 3, false, 0},
      {"bond of two values", 232, 2, false, 0},
      {"zero bond value", 240, 0, true, 0.0},
      {"negative bond value", 256, 0, true, -1.0},
      {"NaN bond value", 240, 0, true, nan},
      {"infinite bond value", 240, 0, true, inf},
      {"index vector too long", 264, 3, false, 0},
      {"index vector too short", 264, 1, false, 0},
      {"repeated index entry", 272, 1, false, 0},
      {"index entry out of range", 280, 2, false, 0},
      {"repeated sequence entry", 304, 0, false, 0},
      {"sequence entry out of range", 296, uint64_t{1} << 63, false, 0},
  };
  auto source = ZeroEngine<CpuCoreEngine<double>>(2, 0);
  for (Channel channel : {Channel::Stream, Channel::Block}) {
    const Bytes sound = Save(*source, channel);
    for (const Patch& patch : patches) {
      SCOPED_TRACE(std::string(ChannelName(channel)) + ": " + patch.what);
      Bytes bytes = sound;
      const size_t at = BodyOffset(channel) + patch.offset;
      if (patch.real) {
        PutReal<double>(bytes, at, patch.real_value);
      } else {
        PutU64(bytes, at, patch.value);
      }
      auto [target, dense] = ScrambledState<double>(2, 9, 3);
      const Amplitudes before = target->GetStatevector();
      EXPECT_EQ(LoadError(*target, channel, bytes), kInconsistent);
      EXPECT_TRUE(SameAmplitudes(target->GetStatevector(), before));
    }
  }
}

TEST(CpuSnapshotConsistency, HostileThreadCountsAreCappedAndCapsKept) {
  auto source = ZeroEngine<CpuCoreEngine<double>>(2, 0);
  for (Channel channel : {Channel::Stream, Channel::Block}) {
    Bytes bytes = Save(*source, channel);
    const size_t body = BodyOffset(channel);
    PutU64(bytes, body + 32, ~uint64_t{0});  // max bond dimension of site 0
    PutU64(bytes, body + 40, ~uint64_t{0});  // thread count A
    PutU64(bytes, body + 144, uint64_t{1} << 40);  // thread count B of site 1
    auto target = ZeroEngine<CpuCoreEngine<double>>(2, 0);
    ASSERT_EQ(LoadError(*target, channel, bytes), "");
    const auto& sites = target->State().tensors;
    EXPECT_EQ(sites[0].maxBondDimension, ~uint64_t{0});
    EXPECT_EQ(sites[0].threadCountA, 4096u);
    EXPECT_EQ(sites[1].threadCountB, 4096u);
    EXPECT_EQ(sites[1].threadCountA, 4u);
    // And the state stays usable.
    target->ApplyH(0);
    target->ApplyCX(0, 1);
    const Amplitudes psi = target->GetStatevector();
    EXPECT_NEAR(std::abs(psi[0]), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::abs(psi[3]), std::sqrt(0.5), 1e-12);
  }
}

// ---- Damaged data ------------------------------------------------------------

bool IsDocumentedText(const std::string& text) {
  static const char* const kExact[] = {"Error reading from file", kInconsistent,
                                       "Invalid file provided. Key string does not match."};
  static const char* const kPrefixes[] = {
      "Number of qubits is not matching. Given: ", "Number of clbits is not matching. Given: ",
      "Qubit States are not matching. Given: ", "Memory Sizes are not matching. Given: "};
  for (const char* exact : kExact) {
    if (text == exact) return true;
  }
  for (const char* prefix : kPrefixes) {
    if (text.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Truncations at every length, one flipped byte at every offset, and every 8-byte field
// (at any 4-byte boundary) replaced by huge values: never a crash, only the documented
// texts, and a failed load leaves the engine as it was.
TYPED_TEST(EngineSnapshot, DamagedDataIsRefusedSafely) {
  using Kind = Chain<TypeParam>;
  std::mt19937_64 rng(21);
  const unsigned char kMasks[] = {0x01, 0x10, 0x80, 0xFF};
  auto [source, sourceDense] = Scrambled(Kind::Make(3), 3, 5, 4);
  auto [target, targetDense] = Scrambled(Kind::Make(3), 3, 6, 4);
  const Amplitudes targetBefore = target->GetStatevector();

  for (Channel channel : {Channel::Stream, Channel::Block}) {
    SCOPED_TRACE(ChannelName(channel));
    const Bytes sound = Save(*source, channel);
    const Bytes targetSound = Save(*target, channel);
    std::vector<Bytes> damaged;
    for (size_t length = 0; length < sound.size(); ++length) {
      Bytes cut(sound.begin(), sound.begin() + length);
      if (channel == Channel::Block) {
        if (length < 8) continue;  // a block holds at least its total
        PutU64(cut, 0, length);
      }
      damaged.push_back(std::move(cut));
    }
    for (size_t offset = 0; offset < sound.size(); ++offset) {
      Bytes flipped = sound;
      flipped[offset] ^= kMasks[rng() % 4];
      damaged.push_back(std::move(flipped));
    }
    for (size_t offset = 0; offset + 8 <= sound.size(); offset += 4) {
      for (uint64_t huge : {uint64_t{1} << 63, ~uint64_t{0}, uint64_t{1} << 40}) {
        Bytes replaced = sound;
        PutU64(replaced, offset, huge);
        damaged.push_back(std::move(replaced));
      }
    }

    size_t refused = 0;
    for (Bytes& bytes : damaged) {
      if (channel == Channel::Block) {
        // A block's total is its length: one that claims more than a few pages is no block.
        uint64_t total;
        std::memcpy(&total, bytes.data(), sizeof(total));
        if (total > (uint64_t{1} << 16)) continue;
        bytes.resize(std::max<uint64_t>(total, 8), 0);
      }
      const std::string error = LoadError(*target, channel, bytes);
      if (error.empty()) {
        // Accepted (a changed value or a flipped element): put the target back.
        ASSERT_EQ(LoadError(*target, channel, targetSound), "");
        continue;
      }
      ++refused;
      EXPECT_TRUE(IsDocumentedText(error)) << error;
      ASSERT_TRUE(SameAmplitudes(target->GetStatevector(), targetBefore)) << "after: " << error;
    }
    EXPECT_GT(refused, damaged.size() / 2);
  }
}

}  // namespace
}  // namespace zentrix::testing
