// The result's checks with their exact texts, counts and memory, the
// dictionary and text forms, and the link to the engine record and circuit.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>

#include "backend/result.hpp"
#include "backend_test_support.hpp"
#include "engine/cpu/cpu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using testing::MakeRecordingHolder;
using testing::MakeTestCircuit;

// Runs the call and returns the what() text of any std::exception it throws, or "(no failure)"
// when it returns normally, so a missing throw and a wrong message both show up as a mismatched
// string; a throw not derived from std::exception is not caught here.
std::string FailureText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no failure)";
}

// The text every completion check throws while the result has not been marked succeeded.
const std::string kNotCompleted = "Job not completed yet. Try again later.";

// Every accessor that can fail, by name.
const std::vector<std::pair<std::string, std::function<void(const Result&)>>>& Accessors() {
  // Built once on first use; each entry calls one accessor with fixed arguments (all qubits for
  // probabilities, "Z" on qubit 0 for the Pauli value) and drops the value, since only whether and
  // what it throws matters.
  static const std::vector<std::pair<std::string, std::function<void(const Result&)>>> accessors = {
      {"get_statevector", [](const Result& r) { r.get_statevector(); }},
      {"get_probabilities", [](const Result& r) { r.get_probabilities(std::nullopt); }},
      {"get_densitymatrix", [](const Result& r) { r.get_densitymatrix(); }},
      {"get_amplitude", [](const Result& r) { r.get_amplitude(); }},
      {"get_classicalregister", [](const Result& r) { r.get_classicalregister(); }},
      {"get_pauliexpectationvalue", [](const Result& r) { r.get_pauliexpectationvalue("Z", {0}); }},
      {"get_fidelity", [](const Result& r) { r.get_fidelity(); }},
      {"get_peakmemorysize", [](const Result& r) { r.get_peakmemorysize(); }},
      {"data", [](const Result& r) { r.data(); }},
  };
  return accessors;
}

void ExpectFailures(const Result& result, const std::map<std::string, std::string>& expected) {
  for (const auto& [name, call] : Accessors()) {
    SCOPED_TRACE(name);
    // expected.at throws std::out_of_range for a name it lacks, so every expectation map must list
    // all nine accessors; SCOPED_TRACE labels a mismatch with the accessor's name.
    EXPECT_EQ(FailureText([&] { call(result); }), expected.at(name));
  }
}

TEST(Result, ChecksOfAResultWithoutEngine) {
  Result result;
  // With neither engine nor completion, most accessors report the missing data or engine, while
  // get_peakmemorysize and data report the unfinished job; the texts are compared character for
  // character, so any change to a thrown message must be copied here exactly.
  ExpectFailures(result,
                 {{"get_statevector", "Statevector is is no longer accessible for the given job."},
                  {"get_probabilities", "Required data is no longer accessible for the given job."},
                  {"get_densitymatrix", "Density Matrix is no longer accessible for the given job."},
                  {"get_amplitude", "Amplitude vector is no longer accessible for the given job."},
                  {"get_classicalregister", "Amplitude vector is no longer accessible for the given job."},
                  {"get_pauliexpectationvalue",
                   "Core engine released. Pauli Exepctation Value can no longer be calculaed for the given job."},
                  {"get_fidelity", "Required data is no longer accessible for the given job."},
                  {"get_peakmemorysize", kNotCompleted},
                  {"data", kNotCompleted}});
  // Counts and memory come from the stored shots and do not throw without an engine; with no shots
  // both are empty.
  EXPECT_TRUE(result.get_counts().empty());
  EXPECT_TRUE(result.get_memory().empty());
  EXPECT_EQ(FailureText([&] { result.from_dict(); }), "Function 'from_dict' is not implemented.");
  EXPECT_EQ(FailureText([&] { result.SaveSystemStateToDiskFile("x"); }),
            "Core is not available. Unable to find system state.");

  // Once finished, data without an engine gives the counts alone.
  result.AppendShot("1");
  // Marking success is what lets data() pass its completion check; the single shot "1" then gives
  // counts {"1": 1} and no engine part.
  result.MarkSucceeded();
  const ResultData data = result.data();
  EXPECT_FALSE(data.has_engine);
  EXPECT_EQ(data.counts, (std::map<std::string, uint64_t>{{"1", 1}}));
}

TEST(Result, ChecksOfAnUnfinishedRunWithEngine) {
  auto [holder, engine] = MakeRecordingHolder();
  Result result;
  result.SetCoreEngine(holder);
  // With an engine attached but the job unfinished, the state queries report the unfinished job,
  // get_classicalregister already succeeds, and the Pauli value and fidelity fail first on the
  // missing circuit.
  ExpectFailures(result,
                 {{"get_statevector", kNotCompleted},
                  {"get_probabilities", kNotCompleted},
                  {"get_densitymatrix", kNotCompleted},
                  {"get_amplitude", kNotCompleted},
                  {"get_classicalregister", "(no failure)"},
                  {"get_pauliexpectationvalue",
                   "QuantumCircuit released. Pauli Exepctation Value can no longer be calculaed for the given job."},
                  {"get_fidelity", "Result, unable to retrieve the QuantumCircuit."},
                  {"get_peakmemorysize", kNotCompleted},
                  {"data", kNotCompleted}});
  auto circuit = MakeTestCircuit(3, 3);
  result.SetCircuit(circuit.get());
  // Once a circuit is attached, get_fidelity gets past its circuit check and reaches the
  // completion check, so the circuit is checked before completion.
  EXPECT_EQ(FailureText([&] { result.get_fidelity(); }), kNotCompleted);
}

TEST(Result, CountsMemoryAndAmplitudesFollowTheStoredShots) {
  auto [holder, engine] = MakeRecordingHolder();
  Result result;
  // Shots are stored in arrival order with duplicates: memory is 01, 00, 01, while counts tally to
  // 00 → 1 and 01 → 2.
  for (const char* bits : {"01", "00", "01"}) result.AppendShot(bits);
  EXPECT_EQ(result.get_memory(), (std::vector<std::string>{"01", "00", "01"}));
  using Entries = std::vector<std::pair<std::string, uint64_t>>;
  const auto counts = result.get_counts();
  // Copying into a vector compares in iteration order, so this checks the tallies and also that
  // counts iterate by bit string, "00" before "01".
  EXPECT_EQ(Entries(counts.begin(), counts.end()), (Entries{{"00", 1}, {"01", 2}}));
  result.SetCoreEngine(holder);
  result.MarkSucceeded();
  // One amplitude per distinct counted bit string, fetched in counts order, so three shots give
  // two engine calls.
  EXPECT_EQ(result.get_amplitude().size(), 2u);
  EXPECT_EQ(engine->CallsStartingWith("GetAmplitude"),
            (std::vector<std::string>{"GetAmplitude(00)", "GetAmplitude(01)"}));
}

TEST(Result, QubitChecksOfTheStateQueries) {
  // The engine has three qubits and the circuit two, so the bound each qubit check uses can be
  // told apart.
  auto [holder, engine] = MakeRecordingHolder(3, 3);
  auto circuit = MakeTestCircuit(2, 2);
  Result result;
  result.SetCircuit(circuit.get());
  result.SetCoreEngine(holder);
  result.MarkSucceeded();

  EXPECT_EQ(FailureText([&] { result.get_probabilities(std::vector<uint64_t>{5}); }), "Invalid qubit passed.");
  // Qubit 2 is accepted, within the engine's three qubits though beyond the circuit's two, and the
  // list need not be sorted.
  EXPECT_EQ(FailureText([&] { result.get_probabilities(std::vector<uint64_t>{2, 0}); }), "(no failure)");

  struct Case {
    std::string pauli;
    std::vector<uint64_t> qubits;
    std::string outcome;  // the engine call, or the failure text
  };
  // Lowercase letters are upper-cased before the engine call; a length mismatch is "Invalid Pauli
  // operator", yet "XZ" with {0, 1, 1} gives "Invalid qubit list", so duplicates are checked
  // before the length; any letter outside the Pauli set, such as A, is refused.
  const Case cases[] = {
      {"xz", {0, 1}, "Pauli([0 1],XZ)"},
      {"XYZ", {0, 1}, "Invalid Pauli operator."},
      {"", {0}, "Invalid Pauli operator."},
      {"XA", {0, 1}, "Illegal characters found in the Pauli operator"},
      {"XZ", {}, "Invalid qubit list."},
      {"XZ", {0, 1, 1}, "Invalid qubit list."},
      {"XZ", {1, 1}, "Invalid qubit list."},
      {"XZ", {0, 5}, "Invalid qubit index in the list."},
      {"X", {0, 1}, "Invalid Pauli operator."},
      {"Y", {1}, "Pauli([1],Y)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pauli);
    // Clearing the calls makes calls.at(0) this case's engine call, which is compared on success;
    // otherwise the failure text is compared.
    engine->calls.clear();
    const std::string failure = FailureText([&] { result.get_pauliexpectationvalue(c.pauli, c.qubits); });
    EXPECT_EQ(failure == "(no failure)" ? engine->calls.at(0) : failure, c.outcome);
  }
}

TEST(Result, StatevectorLimitFollowsTheCircuitsQubits) {
  // Seventeen qubits is one above the 16-qubit statevector limit.
  auto [holder, engine] = MakeRecordingHolder(17, 1);
  auto circuit = MakeTestCircuit(17, 1);
  Result result;
  result.SetCircuit(circuit.get());
  result.SetCoreEngine(holder);
  result.MarkSucceeded();
  EXPECT_EQ(FailureText([&] { result.get_statevector(); }), "State Vector is supported only for 16 qubits or less.");
  // data() leaves the statevector empty for this circuit instead of throwing, and the engine is
  // never asked for it.
  const ResultData data = result.data();
  EXPECT_FALSE(data.statevector.has_value());
  EXPECT_TRUE(engine->CallsStartingWith("GetStatevector").empty());
}

TEST(Result, FidelityIsTheSquaredMagnitudeOfTheZeroAmplitude) {
  auto [holder, engine] = MakeRecordingHolder(3, 3);
  auto circuit = MakeTestCircuit(3, 3);
  Result result;
  result.SetCircuit(circuit.get());
  result.SetCoreEngine(holder);
  result.MarkSucceeded();
  // The fidelity is the squared magnitude of the amplitude of 000: 0.5² + 0.25² = 0.3125 for the
  // value the recording engine returns; only that one amplitude is fetched.
  EXPECT_DOUBLE_EQ(result.get_fidelity(), 0.5 * 0.5 + 0.25 * 0.25);
  EXPECT_EQ(engine->CallsStartingWith("GetAmplitude"), (std::vector<std::string>{"GetAmplitude(000)"}));
}

// A state of norm zero that reached a result (no run reports one): each readout that
// needs its probabilities fails with the run's numbered text.
TEST(Result, ReadoutsOfAStateOfNormZeroFailWithTheRunsNumberedText) {
  // A real CPU engine of two qubits, whose state the all-zero matrix below wipes on qubit 0,
  // leaving every amplitude zero.
  auto engine = std::make_unique<CpuCoreEngine<double>>(2, 2, 0.0, testing::BackendRunSettings());
  engine->InitializeState(64, false, false, 0.0);
  const std::complex<double> zero[4] = {};
  engine->ApplyOneQubitMatrixDouble(zero, 2, 2, 0);
  auto holder = std::make_shared<CoreEngine>(std::move(engine), EngineKind{EngineFamily::Cpu, true},
                                             testing::BackendRunSettings());
  auto circuit = MakeTestCircuit(2, 2);
  Result result;
  result.SetCircuit(circuit.get());
  result.SetCoreEngine(holder);
  result.MarkSucceeded();
  const std::string text =
      "Error E80: There was an error executing the quantum circuit. Invalid quantum state: probabilities sum to zero.";
  // Probabilities, density matrix and Pauli value all need the probabilities, so all three fail
  // with the same numbered E80 text.
  EXPECT_EQ(FailureText([&] { result.get_probabilities(std::nullopt); }), text);
  EXPECT_EQ(FailureText([&] { result.get_densitymatrix(); }), text);
  EXPECT_EQ(FailureText([&] { result.get_pauliexpectationvalue("Z", {0}); }), text);
}

// Whether text has the pattern's form, each 'd' standing for one digit.
bool MatchesDigitPattern(const std::string& text, const std::string& pattern) {
  // Lengths must match; a 'd' in the pattern needs a digit at that place and any other character
  // must match exactly, so "12:05" matches "dd:dd" but "1a:05" does not.
  if (text.size() != pattern.size()) return false;
  for (size_t n = 0; n < text.size(); ++n) {
    const bool digit = text[n] >= '0' && text[n] <= '9';
    if (pattern[n] == 'd' ? !digit : text[n] != pattern[n]) return false;
  }
  return true;
}

TEST(Result, DictionaryAndTextForms) {
  Result fresh;
  // The date is stamped at construction as year-month-day hour:minute:second.millisecond.
  EXPECT_TRUE(MatchesDigitPattern(fresh.date, "dddd-dd-dd dd:dd:dd.ddd")) << fresh.date;
  const ResultSummary summary = fresh.to_dict();
  // The summary keeps this fixed key order; an unfinished result reports success as "False", a
  // succeeded one as "Success".
  EXPECT_EQ(summary.texts, (std::vector<std::pair<std::string, std::string>>{{"backend_name", ""},
                                                                             {"backend_version", ""},
                                                                             {"date", fresh.date},
                                                                             {"header", ""},
                                                                             {"qobj_id", ""},
                                                                             {"job_id", ""},
                                                                             {"status", "Functional"},
                                                                             {"success", "False"}}));
  EXPECT_TRUE(summary.results.empty());
  EXPECT_EQ(fresh.Text(),
            "Result(backend_name = ,backend_version = ,Job ID = ,'results':[],'device': 'CPU',start_time = ,"
            "end_time = ,date = " +
                fresh.date +
                ",status = Functional,header = ,'noise': 'ideal', 'parallel_shots' : 1, 'parallel_state_update' : 1)");

  // The arguments give backend name, version, job ID and date; the status stays "Functional"
  // whatever the sixth argument holds.
  Result run("cedar_zentrix", "0.12.2", "4", "4", "D", "anything", "");
  EXPECT_EQ(run.status, "Functional");
  auto circuit = MakeTestCircuit(2, 3);
  circuit->name = "bell";
  circuit->shots = 2;
  circuit->global_phase = -0.5;
  run.SetCircuit(circuit.get());
  run.AppendShot("01");
  run.AppendShot("10");
  run.SetRunTimes("S", "E");
  run.MarkSucceeded();
  EXPECT_EQ(run.to_dict().texts.back(), (std::pair<std::string, std::string>{"success", "Success"}));
  // With a circuit attached, Text appends its qubits, global phase printed with six decimals
  // (-0.500000), shots, name and classical bits; 'results' lists the memory.
  EXPECT_EQ(run.Text(),
            "Result(backend_name = cedar_zentrix,backend_version = 0.12.2,Job ID = 4,'results':[01,10],"
            "'device': 'CPU',start_time = S,end_time = E,date = D,status = Functional,header = ,"
            "'noise': 'ideal', 'parallel_shots' : 1, 'parallel_state_update' : 1,qubits = 2,"
            "global_phase = -0.500000,shots = 2,circuit_name = bell,classical_bits = 3)");

  // A circuit that is gone counts as none.
  circuit.reset();
  // Once the circuit is destroyed, Text leaves out every circuit field.
  EXPECT_EQ(run.Text().find("qubits ="), std::string::npos);
}

TEST(Result, EngineRecordIsSharedWithTheCircuitAndReleasedWhenReplaced) {
  auto circuit = MakeTestCircuit(3, 3);
  auto result = std::make_shared<Result>();
  result->SetCircuit(circuit.get());
  std::weak_ptr<CoreEngine> first;
  {
    auto [holder, engine] = MakeRecordingHolder();
    first = holder;
    result->SetCoreEngine(holder);
  }
  // The first holder went out of scope, yet the circuit still reaches the same record because the
  // result keeps it.
  EXPECT_EQ(circuit->LockAttachedEngine(), first.lock());
  auto [second, engine] = MakeRecordingHolder();
  result->SetCoreEngine(second);
  // Replacing the record on the result leaves the first expired, so the circuit's attachment did
  // not keep it alive.
  EXPECT_TRUE(first.expired());
  second.reset();
  result.reset();
  // With both the second holder and the result gone, the circuit's attachment yields nothing: it
  // never owned the record.
  EXPECT_EQ(circuit->LockAttachedEngine(), nullptr);
}

}  // namespace
}  // namespace zentrix
