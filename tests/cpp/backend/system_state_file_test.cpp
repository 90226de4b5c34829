// Saving a finished run to a system-state file and restoring it into a new
// circuit, on the real CPU engine, checked against a plain state-vector
// simulation of the same circuit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/system_state_file.hpp"
#include "foundation/exceptions.hpp"
#include "state_file_test_support.hpp"

namespace zentrix {
namespace {

using testing::FileBytes;
using testing::KnownCircuit;
using testing::PhaseFreeDistance;
using testing::RecordOf;
using testing::RegisterTotals;
using testing::ScratchFolder;

// Returns the refusal text, or an empty string if the file was accepted. That empty string makes
// any comparison with an expected text fail. On refusal it also checks that the circuit got no
// registers, no attached engine and no restored flag.
std::string RestoreFailure(const std::string& path, const RunSettings& settings) {
  QuantumCircuit circuit;
  try {
    // An empty third argument keeps the name saved in the file; compare "renamed" in the next
    // test.
    ReadSystemStateFile(circuit, path, "", settings);
  } catch (const std::exception& error) {
    EXPECT_TRUE(circuit.quantum_registers.empty() && circuit.classical_registers.empty());
    EXPECT_EQ(circuit.LockAttachedEngine(), nullptr);
    EXPECT_FALSE(circuit.restored_state);
    return error.what();
  }
  return "";
}

// Lists the name and size of each register in order, so the comparisons below check the order as
// well.
template <class RegisterPtr>
std::vector<std::pair<std::string, int32_t>> NamesAndSizes(const std::vector<RegisterPtr>& registers) {
  std::vector<std::pair<std::string, int32_t>> listed;
  for (const auto& reg : registers) listed.emplace_back(reg->name, reg->size);
  return listed;
}

// Runs in both precisions; single precision gets a tolerance of 1e-5 instead of 1e-10.
TEST(SystemStateFile, RestoredCircuitCarriesTheRegistersLayoutAndFinalState) {
  for (bool doublePrecision : {true, false}) {
    SCOPED_TRACE(doublePrecision);
    ScratchFolder folder;
    KnownCircuit known = testing::MakeKnownCircuit("saved_name");
    auto result = testing::RunOnce(*known.circuit, doublePrecision);
    const double tolerance = doublePrecision ? 1e-10 : 1e-5;
    // The run is checked against the reference first, so a later mismatch points at saving or
    // restoring.
    ASSERT_LT(PhaseFreeDistance(result->get_statevector(), known.reference.amplitudes()), tolerance);

    // The run consumed the layout; a layout given afterwards is what the file keeps.
    known.circuit->final_layout = {2, 0, 1};
    // The global phase is set after the run, and the restored circuit must carry it (checked
    // below).
    known.circuit->global_phase = 0.25;
    // The folders a and b do not exist yet, so saving has to create them.
    const std::string path = folder.File("a/b/state.zstate");
    result->SaveSystemStateToDiskFile(path);

    // Snapshot of the register totals, used to check that the restored registers add their shares
    // and give them back.
    const RegisterTotals before;
    {
      QuantumCircuit restored;
      ReadSystemStateFile(restored, path, "", testing::BackendRunSettings(doublePrecision));
      EXPECT_EQ(restored.name, "saved_name");
      EXPECT_EQ(restored.global_phase, 0.25);
      EXPECT_EQ(restored.final_layout, (std::vector<int64_t>{2, 0, 1}));
      EXPECT_EQ(NamesAndSizes(restored.quantum_registers), NamesAndSizes(known.circuit->quantum_registers));
      EXPECT_EQ(NamesAndSizes(restored.ancilla_registers), NamesAndSizes(known.circuit->ancilla_registers));
      EXPECT_EQ(NamesAndSizes(restored.classical_registers), NamesAndSizes(known.circuit->classical_registers));
      // Totals follow from the registers: 2 + 1 quantum qubits plus 1 ancilla give 4, num_qubits
      // leaves the ancilla out, and clbits are 2 + 1.
      EXPECT_EQ(restored.total_qubits, 4);
      EXPECT_EQ(restored.num_qubits, 3u);
      EXPECT_EQ(restored.num_ancillas, 1u);
      EXPECT_EQ(restored.num_clbits, 3u);
      // Starts follow from the order: qb comes after qa's 2 qubits, anc after the 3 quantum
      // qubits, and cb after ca's 2 bits.
      EXPECT_EQ(restored.quantum_registers[1]->start, 2);
      EXPECT_EQ(restored.ancilla_registers[0]->start, 3);
      EXPECT_EQ(restored.classical_registers[1]->start, 2);
      EXPECT_EQ(restored.qubit_used.size(), 4u);
      EXPECT_EQ(restored.clbit_values.size(), 3u);
      // No instructions come back; the state lives only in the restored engine record.
      EXPECT_TRUE(restored.instruction_list.empty());
      EXPECT_TRUE(restored.restored_state);
      ASSERT_NE(RecordOf(restored), nullptr);
      // The attached engine and restored_engine are the same record.
      EXPECT_EQ(RecordOf(restored), restored.restored_engine);
      EXPECT_EQ(RecordOf(restored)->Kind().double_precision, doublePrecision);
      EXPECT_LT(PhaseFreeDistance(RecordOf(restored)->Engine().GetStatevector(), known.reference.amplitudes()),
                tolerance);
      // The new registers hold their shares of the running totals.
      EXPECT_EQ(QuantumRegisterTotal.load(), before.quantum + 3);
      EXPECT_EQ(AncillaRegisterTotal.load(), before.ancilla + 1);
      EXPECT_EQ(ClassicalRegisterTotal.load(), before.classical + 3);
    }
    // Once the restored circuit is destroyed, every share it held is returned.
    EXPECT_EQ(RegisterTotals(), before);
  }
}

TEST(SystemStateFile, RunOfTheRestoredCircuitContinuesFromTheStoredState) {
  ScratchFolder folder;
  KnownCircuit known = testing::MakeKnownCircuit();
  auto saved = testing::RunOnce(*known.circuit, true);
  const std::string path = folder.File("state.zstate");
  saved->SaveSystemStateToDiskFile(path);

  QuantumCircuit restored;
  // A non-empty name replaces the saved one.
  ReadSystemStateFile(restored, path, "renamed", testing::BackendRunSettings(true));
  EXPECT_EQ(restored.name, "renamed");
  const auto record = RecordOf(restored);
  // A run of the restored circuit, which has no instructions, reuses its engine record and leaves
  // the stored state as it was.
  auto rerun = testing::RunOnce(restored, true);
  EXPECT_EQ(rerun->CoreEngineRecord(), record);
  EXPECT_LT(PhaseFreeDistance(rerun->get_statevector(), known.reference.amplitudes()), 1e-10);
  // Each probability must equal the squared magnitude of the reference amplitude.
  const std::vector<double> probabilities = rerun->get_probabilities(std::nullopt);
  ASSERT_EQ(probabilities.size(), known.reference.amplitudes().size());
  for (size_t k = 0; k < probabilities.size(); ++k) {
    EXPECT_NEAR(probabilities[k], std::norm(known.reference.amplitudes()[k]), 1e-10);
  }
}

TEST(SystemStateFile, PrecisionFieldIsThatOfTheEngineThatHeldTheState) {
  ScratchFolder folder;
  KnownCircuit known = testing::MakeKnownCircuit();
  auto result = testing::RunOnce(*known.circuit, true);
  // The global flag is saved here and put back after saving, so other tests see it unchanged.
  const bool wasDouble = DoublePrecisionEnabled.load();
  DoublePrecisionEnabled = false;  // a later switch to single precision does not change what is saved
  const std::string path = folder.File("state.zstate");
  result->SaveSystemStateToDiskFile(path);
  DoublePrecisionEnabled = wasDouble;

  QuantumCircuit restored;
  ReadSystemStateFile(restored, path, "", testing::BackendRunSettings(true));
  EXPECT_LT(PhaseFreeDistance(RecordOf(restored)->Engine().GetStatevector(), known.reference.amplitudes()), 1e-10);
  // The saved double-precision state is refused by a single-precision backend, and RestoreFailure
  // checks that nothing is left behind.
  EXPECT_EQ(RestoreFailure(path, testing::BackendRunSettings(false)),
            "Invalid file provided. Precision Mismatch. Backend is set to single precision, whereas the provided "
            "file is double precision. Set the precision in the 'ZentrixProvider.get_backend' API");
}

// The three cases show the order of the checks: the engine record first, then the circuit, then
// completion. withoutCircuit is not finished either, yet it gets the circuit text.
TEST(SystemStateFile, SaveChecksComeInOrderAndChangeNothing) {
  ScratchFolder folder;
  const std::string path = folder.File("never.zstate");
  Result empty;
  // The catch-and-rethrow checks the text while EXPECT_THROW checks the type.
  EXPECT_THROW(
      {
        try {
          empty.SaveSystemStateToDiskFile(path);
        } catch (const RunTimeError& error) {
          EXPECT_STREQ(error.what(), "Core is not available. Unable to find system state.");
          throw;
        }
      },
      RunTimeError);

  KnownCircuit known = testing::MakeKnownCircuit();
  auto finished = testing::RunOnce(*known.circuit, true);
  Result unfinished;
  unfinished.SetCircuit(known.circuit.get());
  unfinished.SetCoreEngine(finished->CoreEngineRecord());
  try {
    unfinished.SaveSystemStateToDiskFile(path);
    // Reached only if saving did not throw.
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Job not completed yet. Try again later.");
  }
  Result withoutCircuit;
  withoutCircuit.SetCoreEngine(finished->CoreEngineRecord());
  try {
    withoutCircuit.SaveSystemStateToDiskFile(path);
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Result, unable to retrieve the QuantumCircuit.");
  }
  // None of the refused saves created the file.
  EXPECT_FALSE(std::filesystem::exists(path));

  // A plain file where a folder must go, and a folder where the file must go.
  testing::WriteBytes(folder.File("plain"), {'x'});
  try {
    finished->SaveSystemStateToDiskFile(folder.File("plain/state.zstate"));
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to create the path: " + folder.File("plain/state.zstate"));
  }
  std::filesystem::create_directory(folder.File("folder"));
  try {
    // The target is an existing folder, so it cannot be opened as a file.
    finished->SaveSystemStateToDiskFile(folder.File("folder"));
    ADD_FAILURE();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to open the file: " + folder.File("folder"));
  }
  // The result still answers after the failures.
  EXPECT_LT(PhaseFreeDistance(finished->get_statevector(), known.reference.amplitudes()), 1e-10);
}

TEST(SystemStateFile, SavingAgainReplacesTheFile) {
  ScratchFolder folder;
  const std::string path = folder.File("state.zstate");
  // The prior 100000 bytes are larger than any save, so a save that wrote over them without
  // truncating would leave a tail.
  testing::WriteBytes(path, std::vector<char>(100000, 'z'));
  KnownCircuit known = testing::MakeKnownCircuit();
  auto result = testing::RunOnce(*known.circuit, true);
  result->SaveSystemStateToDiskFile(path);
  const std::vector<char> first = FileBytes(path);
  ASSERT_LT(first.size(), 100000u);
  result->SaveSystemStateToDiskFile(path);
  // A second save gives the same size, so the file is replaced and not added to.
  EXPECT_EQ(FileBytes(path).size(), first.size());
  QuantumCircuit restored;
  ReadSystemStateFile(restored, path, "", testing::BackendRunSettings(true));
  EXPECT_EQ(restored.total_qubits, 4);
}

TEST(SystemStateFile, RefusedFilesLeaveNoCircuitNoRecordAndNoRegisters) {
  ScratchFolder folder;
  KnownCircuit known = testing::MakeKnownCircuit();
  auto result = testing::RunOnce(*known.circuit, true);
  const std::string path = folder.File("state.zstate");
  result->SaveSystemStateToDiskFile(path);
  // Without the checksum section, so that the head's own checks answer.
  const std::vector<char> bytes = testing::WithoutChecksum(FileBytes(path));
  const RunSettings settings = testing::BackendRunSettings(true);

  // Two classical registers of one name pass the head's checks and are refused by the layout.
  std::vector<char> clash = bytes;
  // The explicit length of 10 is needed because the literal holds zero bytes; std::search below
  // finds the first match.
  const std::string from = std::string("\x02\0\0\0\0\0\0\0ca", 10);  // length and name of register "ca"
  const auto at = std::search(clash.begin(), clash.end(), from.begin(), from.end());
  ASSERT_NE(at, clash.end());
  // Byte 9 is the second letter of the name, after 8 length bytes and 'c'.
  at[9] = 'b';  // "ca" becomes "cb", which the next register is called
  testing::WriteBytes(folder.File("clash.zstate"), clash);

  const RegisterTotals before;
  // A missing file is refused with the open-failure text.
  EXPECT_EQ(RestoreFailure(folder.File("missing.zstate"), settings),
            "Unable to open the file: " + folder.File("missing.zstate"));
  // The duplicate name is refused, and the totals check below shows that the registers built
  // before the refusal gave back their shares.
  EXPECT_EQ(RestoreFailure(folder.File("clash.zstate"), settings), "cb Register name already defined.");
  EXPECT_EQ(RegisterTotals(), before);
}

}  // namespace
}  // namespace zentrix
