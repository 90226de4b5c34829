// Damaged and hostile system-state files: truncated at every length, a byte
// changed at every position, and large numbers written over every field.
// Restoring must never crash or allocate without bound, must refuse with one
// of the documented texts, and must leave no circuit state, no engine and no
// share of the register running totals behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backend/system_state_file.hpp"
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
void TryRestore(const std::string& path, const std::vector<char>& bytes, const std::string& what, Outcome& outcome) {
  testing::WriteBytes(path, bytes);
  const RegisterTotals before;
  {
    QuantumCircuit circuit;
    try {
      ReadSystemStateFile(circuit, path, "", testing::BackendRunSettings(true));
      ++outcome.restored;
      // A damaged but accepted state must still be a state the engine can read.
      auto record = testing::RecordOf(circuit);
      ASSERT_NE(record, nullptr) << what;
      EXPECT_EQ(record->Engine().GetStatevector().size(), size_t{1} << circuit.total_qubits) << what;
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

}  // namespace
}  // namespace zentrix
