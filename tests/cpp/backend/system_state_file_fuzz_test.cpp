// Damaged and hostile system-state files: truncated at every length, a byte
// changed at every position, large numbers written over every field, and a
// bounded number of random edits of files made here. Restoring must never crash
// or allocate without bound, must refuse with one of the documented texts, and
// must leave no circuit state, no engine and no share of the register running
// totals behind; a file it accepts gives a finite, normalised state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "backend/system_state_file.hpp"
#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/state_norm.hpp"
#include "state_file_test_support.hpp"

namespace zentrix {
namespace {

using testing::RegisterTotals;

bool IsDocumentedRefusal(const std::string& text) {
  static const std::set<std::string> exact = {
      "Error reading from file",
      "Invalid file provided. Key string does not match.",
      "Invalid file provided. File version is not supported.",
      "You are restoring from a system state generated in double precision. Set the backend for double precision.",
      "Invalid number of qubits or classical bits described",
      "Invalid file provided. Inconsistent engine state.",
      "Invalid file provided.",
  };
  static const std::vector<std::string> prefixes = {
      "Invalid file provided. Precision Mismatch. Backend is set to ",
      "Number of qubits is not matching. Given: ",
      "Number of clbits is not matching. Given: ",
      "Qubit States are not matching. Given: ",
      "Memory Sizes are not matching. Given: ",
  };
  if (exact.count(text) != 0) return true;
  for (const std::string& prefix : prefixes)
    if (text.rfind(prefix, 0) == 0) return true;
  const std::string clash = " Register name already defined.";
  return text.size() > clash.size() && text.compare(text.size() - clash.size(), clash.size(), clash) == 0;
}

struct Outcome {
  size_t restored = 0;
  size_t refused = 0;
};

// Restores one variant and checks what it leaves behind.
void TryRestore(const std::string& path, const std::vector<char>& bytes, const std::string& what, Outcome& outcome,
                bool doublePrecision = true) {
  testing::WriteBytes(path, bytes);
  const RegisterTotals before;
  {
    QuantumCircuit circuit;
    try {
      ReadSystemStateFile(circuit, path, "", testing::BackendRunSettings(doublePrecision));
      ++outcome.restored;
      // A damaged but accepted state must still be a state the engine can read, and one a run could leave.
      auto record = testing::RecordOf(circuit);
      ASSERT_NE(record, nullptr) << what;
      const std::vector<std::complex<double>> amplitudes = record->Engine().GetStatevector();
      EXPECT_EQ(amplitudes.size(), size_t{1} << circuit.total_qubits) << what;
      double weight = 0.0;
      for (const std::complex<double>& amplitude : amplitudes) weight += std::norm(amplitude);
      EXPECT_NEAR(weight, 1.0, doublePrecision ? 1e-5 : 1e-2) << what;
    } catch (const std::exception& error) {
      ++outcome.refused;
      EXPECT_TRUE(IsDocumentedRefusal(error.what())) << what << ": " << error.what();
      EXPECT_TRUE(circuit.quantum_registers.empty() && circuit.ancilla_registers.empty() &&
                  circuit.classical_registers.empty())
          << what;
      EXPECT_EQ(circuit.LockAttachedEngine(), nullptr) << what;
      EXPECT_EQ(circuit.restored_engine, nullptr) << what;
      EXPECT_EQ(circuit.total_qubits, 0) << what;
    }
  }
  EXPECT_EQ(RegisterTotals(), before) << what;
}

template <class Value>
std::vector<char> WithValueAt(std::vector<char> bytes, size_t offset, Value value) {
  if (offset + sizeof value <= bytes.size()) std::memcpy(bytes.data() + offset, &value, sizeof value);
  return bytes;
}

TEST(SystemStateFileFuzz, DamagedFilesAreRefusedWithDocumentedTextsAndLeaveNothingBehind) {
  testing::ScratchFolder folder;
  testing::KnownCircuit known = testing::MakeKnownCircuit("fuzz");
  auto result = testing::RunOnce(*known.circuit, true);
  known.circuit->final_layout = {1, 0};
  const std::string saved = folder.File("saved.zstate");
  result->SaveSystemStateToDiskFile(saved);
  const std::vector<char> bytes = testing::FileBytes(saved);
  const std::string path = folder.File("damaged.zstate");
  Outcome outcome;

  for (size_t length = 0; length < bytes.size(); ++length) {
    TryRestore(path, std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
               "truncated to " + std::to_string(length), outcome);
  }
  const unsigned char flips[] = {0x01, 0x80, 0xff, 0x10};
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<char> damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ flips[at % 4]);
    TryRestore(path, damaged, "byte " + std::to_string(at) + " changed", outcome);
  }
  const uint64_t large[] = {uint64_t{1} << 63, ~uint64_t{0}, uint64_t{1} << 40};
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    for (uint64_t value : large) {
      TryRestore(path, WithValueAt(bytes, at, value), std::to_string(value) + " at " + std::to_string(at), outcome);
    }
    TryRestore(path, WithValueAt(bytes, at, int32_t{0x7fffffff}), "2^31-1 at " + std::to_string(at), outcome);
    TryRestore(path, WithValueAt(bytes, at, int32_t{-1}), "-1 at " + std::to_string(at), outcome);
  }
  // Both kinds happen: the loop reached the engine's section and the checks refused.
  EXPECT_GT(outcome.restored, 0u);
  EXPECT_GT(outcome.refused, bytes.size());
}

// A file of a finished run on n qubits of random one- and two-qubit gates, so
// that the bonds are wider than 1.
std::vector<char> RandomStateFile(const testing::ScratchFolder& folder, int qubits, bool doublePrecision,
                                  uint32_t seed) {
  const testing::PrecisionScope precision(doublePrecision);
  auto made = testing::MakeTestCircuit(static_cast<uint64_t>(qubits), 0);
  QuantumCircuit& circuit = *made;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  for (int layer = 0; layer < 4; ++layer) {
    for (int q = 0; q < qubits; ++q) circuit.u(angle(random), angle(random), angle(random), q, "");
    for (int q = layer % 2; q + 1 < qubits; q += 2) circuit.cx(q, q + 1, "");
  }
  auto result = testing::RunOnce(circuit, doublePrecision);
  const std::string path = folder.File("random" + std::to_string(seed) + ".zstate");
  result->SaveSystemStateToDiskFile(path);
  return testing::FileBytes(path);
}

// The same file without its checksum section, so that edits reach the engine's checks.
std::vector<char> RandomOldStateFile(const testing::ScratchFolder& folder, int qubits, bool doublePrecision,
                                     uint32_t seed) {
  return testing::WithoutChecksum(RandomStateFile(folder, qubits, doublePrecision, seed));
}

double Weight(const std::vector<std::complex<double>>& amplitudes) {
  double weight = 0.0;
  for (const std::complex<double>& amplitude : amplitudes) weight += std::norm(amplitude);
  return weight;
}

// A chain whose norm has drifted from 1 is saved as the normalised state, so the reader's
// norm check accepts it. Splits renormalise their bonds, so the run's truncated chain is
// scaled on purpose as well, through the engine's hook for states made elsewhere.
TEST(SystemStateFileNorm, ADriftedChainIsSavedNormalisedAndRestores) {
  testing::ScratchFolder folder;
  const testing::PrecisionScope precision(true);
  auto made = testing::MakeTestCircuit(8, 0);
  QuantumCircuit& circuit = *made;
  circuit.max_bond_dimension = 2;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  for (int layer = 0; layer < 6; ++layer) {
    for (int q = 0; q < 8; ++q) circuit.u(angle(random), angle(random), angle(random), q, "");
    for (int q = layer % 2; q + 1 < 8; q += 2) circuit.cx(q, q + 1, "");
  }
  auto result = testing::RunOnce(circuit, true);
  auto& engine = dynamic_cast<CpuCoreEngine<double>&>(testing::RecordOf(circuit)->Engine());
  // The chain's own norm, not the readout's (every readout normalises).
  const double cutNorm = std::sqrt(StateSquaredNorm(engine.State()));
  MpsState<double> scaled = engine.State();
  for (auto& component : scaled.tensors[0].components) component *= 1.25;
  engine.InstallState(std::move(scaled));
  ASSERT_NEAR(std::sqrt(StateSquaredNorm(engine.State())), 1.25 * cutNorm, 1e-9);
  const std::vector<std::complex<double>> before = engine.GetStatevector();
  const std::string path = folder.File("truncated.zstate");
  result->SaveSystemStateToDiskFile(path);

  QuantumCircuit restored;
  ReadSystemStateFile(restored, path, "", testing::BackendRunSettings(true));
  auto& restoredEngine = dynamic_cast<CpuCoreEngine<double>&>(testing::RecordOf(restored)->Engine());
  EXPECT_NEAR(StateSquaredNorm(restoredEngine.State()), 1.0, 1e-12);
  const std::vector<std::complex<double>> after = restoredEngine.GetStatevector();
  EXPECT_NEAR(Weight(after), 1.0, 1e-12);
  // The same state, only normalised.
  ASSERT_EQ(after.size(), before.size());
  const double scale = 1.0 / std::sqrt(Weight(before));
  double distance = 0.0;
  for (size_t k = 0; k < after.size(); ++k) distance = std::max(distance, std::abs(after[k] - before[k] * scale));
  EXPECT_LT(distance, 1e-12);
}

// One random edit: bytes overwritten, a special number written, bytes inserted or
// removed, or the tail of another file spliced in.
std::vector<char> Mutate(std::vector<char> bytes, const std::vector<char>& other, std::mt19937& random) {
  auto position = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size == 0 ? 0 : size - 1)(random); };
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 2.0, 0.0, 1e300, 1e-300, -1.0};
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0: {
      const size_t count = std::uniform_int_distribution<size_t>(1, 8)(random);
      for (size_t k = 0; k < count && !bytes.empty(); ++k) bytes[position(bytes.size())] = static_cast<char>(random());
      break;
    }
    case 1: {
      const size_t at = position(bytes.size()) & ~size_t{7};
      const double value = specials[position(std::size(specials))];
      if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
      break;
    }
    case 2: {
      const size_t at = position(bytes.size()) & ~size_t{3};
      const float value = static_cast<float>(specials[position(std::size(specials))]);
      if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
      break;
    }
    case 3:
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(position(bytes.size() + 1)),
                   std::uniform_int_distribution<size_t>(1, 16)(random), static_cast<char>(random()));
      break;
    case 4:
      if (!bytes.empty()) {
        const size_t at = position(bytes.size());
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 16)));
      }
      break;
    default: {
      const size_t cut = position(std::min(bytes.size(), other.size()) + 1);
      bytes.resize(cut);
      bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(cut), other.end());
      break;
    }
  }
  return bytes;
}

TEST(SystemStateFileFuzz, RandomEditsOfMadeFilesAreRefusedOrGiveANormalisedState) {
  testing::ScratchFolder folder;
  struct Seed {
    std::vector<char> bytes;
    bool double_precision;
  };
  // Files of writers before the checksum: the engine's checks are the last word.
  const std::vector<Seed> seeds = {{RandomOldStateFile(folder, 6, true, 7), true},
                                   {RandomOldStateFile(folder, 6, true, 8), true},
                                   {RandomOldStateFile(folder, 5, false, 9), false}};
  const std::string path = folder.File("edited.zstate");
  std::mt19937 random(20261214);
  Outcome outcome;
  for (int run = 0; run < 2000; ++run) {
    const Seed& seed = seeds[static_cast<size_t>(run) % seeds.size()];
    const Seed& other = seeds[static_cast<size_t>(run + 1) % seeds.size()];
    std::vector<char> bytes = seed.bytes;
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int edit = 0; edit < edits; ++edit) bytes = Mutate(std::move(bytes), other.bytes, random);
    TryRestore(path, bytes, "edit run " + std::to_string(run), outcome, seed.double_precision);
  }
  EXPECT_GT(outcome.refused, 0u);
  EXPECT_GT(outcome.restored, 0u);

  // With their checksum, no edit gives another state: what is accepted is the
  // file itself, or the file that drops just its checksum section (as older writers wrote).
  const std::vector<char> whole = RandomStateFile(folder, 6, true, 7);
  const std::vector<char> old = testing::WithoutChecksum(whole);
  for (int run = 0; run < 300; ++run) {
    const std::vector<char> bytes = Mutate(whole, whole, random);
    Outcome checked;
    TryRestore(path, bytes, "checked edit run " + std::to_string(run), checked, true);
    if (checked.restored != 0) {
      EXPECT_TRUE(bytes == whole || bytes == old) << "checked edit run " << run;
    }
  }
}

// The bytes of one site's components as the engine holds them, found in a saved file.
std::vector<size_t> ComponentOffsets(const std::vector<char>& file, const std::shared_ptr<CoreEngine>& record,
                                     size_t site, bool doublePrecision) {
  std::vector<size_t> offsets;
  auto find = [&](const auto& engine) {
    for (const auto& component : engine.State().tensors.at(site).components) {
      const char* begin = reinterpret_cast<const char*>(component.data());
      const char* end = begin + component.size() * sizeof(component.data()[0]);
      const auto at = std::search(file.begin(), file.end(), begin, end);
      if (at != file.end()) offsets.push_back(static_cast<size_t>(at - file.begin()));
    }
  };
  if (doublePrecision) {
    find(dynamic_cast<CpuCoreEngine<double>&>(record->Engine()));
  } else {
    find(dynamic_cast<CpuCoreEngine<float>&>(record->Engine()));
  }
  return offsets;
}

template <class T>
std::vector<char> ScaledAt(std::vector<char> bytes, const std::vector<size_t>& offsets, size_t values, T factor) {
  for (const size_t offset : offsets) {
    for (size_t k = 0; k < values; ++k) {
      T value;
      std::memcpy(&value, bytes.data() + offset + k * sizeof value, sizeof value);
      value *= factor;
      std::memcpy(bytes.data() + offset + k * sizeof value, &value, sizeof value);
    }
  }
  return bytes;
}

TEST(SystemStateFileFuzz, NonFiniteEntriesAndScaledTensorsAreRefusedBeforeAnythingChanges) {
  testing::ScratchFolder folder;
  for (const bool doublePrecision : {true, false}) {
    testing::KnownCircuit known = testing::MakeKnownCircuit(doublePrecision ? "norm_double" : "norm_single");
    auto result = testing::RunOnce(*known.circuit, doublePrecision);
    const std::string saved = folder.File("saved.zstate");
    result->SaveSystemStateToDiskFile(saved);
    // Without the checksum section, so that the edits below reach the engine's checks.
    const std::vector<char> bytes = testing::WithoutChecksum(testing::FileBytes(saved));
    // The middle site holds a two-by-two block in each component.
    const std::vector<size_t> site = ComponentOffsets(bytes, testing::RecordOf(*known.circuit), 1, doublePrecision);
    ASSERT_EQ(site.size(), 2u);
    const size_t values = 2 * static_cast<size_t>(
        doublePrecision
            ? dynamic_cast<CpuCoreEngine<double>&>(testing::RecordOf(*known.circuit)->Engine()).State().tensors[1].components[0].size()
            : dynamic_cast<CpuCoreEngine<float>&>(testing::RecordOf(*known.circuit)->Engine()).State().tensors[1].components[0].size());

    auto restore = [&](const std::vector<char>& variant, const std::string& what) {
      Outcome outcome;
      TryRestore(folder.File("variant.zstate"), variant, what, outcome, doublePrecision);
      return outcome.restored == 1;
    };
    auto scaled = [&](double factor) {
      return doublePrecision ? ScaledAt<double>(bytes, site, values, factor)
                             : ScaledAt<float>(bytes, site, values, static_cast<float>(factor));
    };
    auto one_value = [&](double value) {
      std::vector<char> variant = bytes;
      if (doublePrecision) {
        std::memcpy(variant.data() + site[0], &value, sizeof value);
      } else {
        const float narrow = static_cast<float>(value);
        std::memcpy(variant.data() + site[0], &narrow, sizeof narrow);
      }
      return variant;
    };
    const std::string precision = doublePrecision ? " (double)" : " (single)";
    EXPECT_TRUE(restore(bytes, "as saved" + precision));
    EXPECT_TRUE(restore(scaled(1.0 + (doublePrecision ? 1e-8 : 1e-5)), "scaled within rounding" + precision));
    EXPECT_FALSE(restore(scaled(2.0), "one tensor scaled by 2" + precision));
    EXPECT_FALSE(restore(scaled(doublePrecision ? 1.0001 : 1.01), "one tensor scaled slightly" + precision));
    EXPECT_FALSE(restore(one_value(std::numeric_limits<double>::quiet_NaN()), "a NaN entry" + precision));
    EXPECT_FALSE(restore(one_value(std::numeric_limits<double>::infinity()), "an infinite entry" + precision));
    EXPECT_FALSE(restore(one_value(1e30), "an entry far off" + precision));
  }
}

}  // namespace
}  // namespace zentrix
