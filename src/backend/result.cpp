/*
 * Holds one job's outcome: the bit string of each stored shot, run times, peak memory, a success
 * flag, and a shared engine record from which state readouts are computed on demand. Most public
 * methods take the result's mutex; readouts that touch the engine then also take the record's use
 * lock, always in that order. The circuit is kept as a raw pointer plus a weak watch of its
 * lifetime, and LiveCircuit turns an expired watch into null, so circuit-dependent parts are
 * skipped or refused. The private helpers CountOutcomes, ClassicalRegisterText, RequireSuccess and
 * LiveCircuit expect the mutex to be held already.
 */
#include "backend/result.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "backend/core_engine.hpp"
#include "backend/run_failure.hpp"
#include "circuit/quantum_circuit.hpp"
#include "backend/system_state_file.hpp"
#include "circuit/run_preparation.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// Widest register whose statevector is handed out: 2^16 = 65536 amplitudes.
constexpr size_t kLargestStatevectorQubits = 16;
const char* const kNotCompleted = "Job not completed yet. Try again later.";
const char* const kRequiredDataGone = "Required data is no longer accessible for the given job.";
const char* const kAmplitudesGone = "Amplitude vector is no longer accessible for the given job.";

std::string StatevectorLimitText() {
  return "State Vector is supported only for " + std::to_string(kLargestStatevectorQubits) + " qubits or less.";
}

std::string FixedSixDecimals(double value) {
  // Measures the "%f" text with a null buffer first, then writes into a string of that length; the
  // size plus one lets snprintf place its terminator in the string's own null slot. For 0.5 this
  // gives "0.500000".
  const int length = std::snprintf(nullptr, 0, "%f", value);
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%f", value);
  return text;
}

std::vector<size_t> AllQubits(EngineClass& engine) {
  // Lists 0 to n-1 for an n-qubit engine, for example {0,1,2} for three qubits, as the argument
  // for whole-state readouts.
  std::vector<size_t> qubits(engine.GetNumQubits());
  for (size_t q = 0; q < qubits.size(); ++q) qubits[q] = q;
  return qubits;
}

// A readout that finds no probabilities in the state fails as the run would
// have, with the run's numbered text.
template <class Read>
auto CodedReadout(Read&& read) {
  try {
    // Works for readouts that return void as well as for those that return a value, since `return
    // read()` passes a void expression through.
    return read();
  } catch (...) {
    RethrowRunFailure();
  }
}

}  // namespace

// The date is stamped at construction, and the status starts as "Functional".
Result::Result() : date(GetTimestampText()), status("Functional") {}

// The status is set to "Functional", as in the default constructor, whatever text is passed.
Result::Result(std::string backend_name, std::string backend_version, std::string qobj_id, std::string job_id,
               std::string date, std::string /*status*/, std::string header)
    : backend_name(std::move(backend_name)),
      backend_version(std::move(backend_version)),
      qobj_id(std::move(qobj_id)),
      job_id(std::move(job_id)),
      date(std::move(date)),
      status("Functional"),
      header(std::move(header)) {}

Result::~Result() {
  std::lock_guard<std::mutex> lock(mutex_);
  core_engine_.reset();
}

void Result::SetCircuit(QuantumCircuit* circuit) {
  std::lock_guard<std::mutex> lock(mutex_);
  circuit_ = circuit;
  // A null circuit stores an empty weak pointer, which LiveCircuit treats as expired.
  circuit_alive_ = circuit != nullptr ? circuit->LifetimeWatch() : std::weak_ptr<const void>();
}

void Result::KeepCircuit(std::shared_ptr<QuantumCircuit> circuit) {
  // SetCircuit takes and releases the mutex itself, so it has to run before this lock: std::mutex
  // is not recursive.
  SetCircuit(circuit.get());
  std::lock_guard<std::mutex> lock(mutex_);
  owned_circuit_ = std::move(circuit);
}

void Result::SetCoreEngine(std::shared_ptr<CoreEngine> record) {
  std::lock_guard<std::mutex> lock(mutex_);
  core_engine_ = std::move(record);
  // A circuit that is still alive is attached to the same record; a released circuit is left
  // alone.
  if (QuantumCircuit* circuit = LiveCircuit()) circuit->AttachEngine(core_engine_);
}

void Result::SetRunTimes(std::string start, std::string end) {
  std::lock_guard<std::mutex> lock(mutex_);
  start_time_ = std::move(start);
  end_time_ = std::move(end);
}

void Result::SetPeakMemory(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  peak_memory_ = bytes;
}

void Result::MarkSucceeded() {
  std::lock_guard<std::mutex> lock(mutex_);
  success_ = true;
}

bool Result::AppendShot(const std::string& bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Once stored_shot_limit_ strings are held, further shots return false and are dropped, so
  // counts and memory cover only the first shots up to the limit.
  if (results_.size() >= stored_shot_limit_) return false;
  results_.push_back(bits);
  return true;
}

void Result::SetStoredShotLimit(size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  stored_shot_limit_ = limit;
}

bool Result::Success() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return success_;
}

std::vector<std::string> Result::Results() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return results_;
}

std::shared_ptr<CoreEngine> Result::CoreEngineRecord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return core_engine_;
}

// An expired watch yields null even though circuit_ still holds the old address.
QuantumCircuit* Result::LiveCircuit() const { return circuit_alive_.expired() ? nullptr : circuit_; }

std::map<std::string, uint64_t> Result::CountOutcomes() const {
  std::map<std::string, uint64_t> counts;
  // Tallies identical strings in the map's lexicographic key order: stored {"01","11","01"} gives
  // {"01":2,"11":1}.
  for (const std::string& bits : results_) ++counts[bits];
  return counts;
}

std::string Result::ClassicalRegisterText() const {
  // The caller holds both locks and has checked that the record is set. The final layout is
  // applied only while the circuit lives; otherwise the engine's text is returned as it is.
  std::string text = core_engine_->Engine().GetClassicalRegisterText();
  if (const QuantumCircuit* circuit = LiveCircuit()) ApplyFinalLayout(*circuit, text);
  return text;
}

void Result::RequireSuccess() const {
  if (!success_) throw RunTimeError(kNotCompleted);
}

std::map<std::string, uint64_t> Result::get_counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountOutcomes();
}

std::vector<std::string> Result::get_memory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return results_;
}

std::vector<std::complex<double>> Result::get_statevector() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) throw RunTimeError("Statevector is is no longer accessible for the given job.");
  RequireSuccess();
  const QuantumCircuit* circuit = LiveCircuit();
  // The width limit is checked only while the circuit lives; without it, the vector is read at any
  // width.
  if (circuit != nullptr && circuit->num_qubits > kLargestStatevectorQubits) throw RunTimeError(StatevectorLimitText());
  const auto engineHold = core_engine_->LockForUse();
  return core_engine_->Engine().GetStatevector();
}

std::vector<double> Result::get_probabilities(const std::optional<std::vector<uint64_t>>& qubits) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) throw RunTimeError(kRequiredDataGone);
  RequireSuccess();
  const auto engineHold = core_engine_->LockForUse();
  EngineClass& engine = core_engine_->Engine();
  std::vector<size_t> listed;
  // An absent or empty list means every qubit. Otherwise each index is checked against the
  // engine's qubit count before anything is read, and the order and any repeats are passed on as
  // given.
  if (!qubits || qubits->empty()) {
    listed = AllQubits(engine);
  } else {
    const size_t count = engine.GetNumQubits();
    for (uint64_t qubit : *qubits) {
      if (qubit >= count) throw RunTimeError("Invalid qubit passed.");
      listed.push_back(static_cast<size_t>(qubit));
    }
  }
  std::vector<double> probabilities;
  CodedReadout([&] { engine.GetProbabilities(listed, probabilities); });
  return probabilities;
}

std::vector<std::vector<std::complex<double>>> Result::get_densitymatrix() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) throw RunTimeError("Density Matrix is no longer accessible for the given job.");
  RequireSuccess();
  const auto engineHold = core_engine_->LockForUse();
  EngineClass& engine = core_engine_->Engine();
  std::vector<std::vector<std::complex<double>>> matrix;
  CodedReadout([&] { engine.GetDensityMatrix(AllQubits(engine), matrix); });
  return matrix;
}

std::vector<std::complex<double>> Result::get_amplitude() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) throw RunTimeError(kAmplitudesGone);
  RequireSuccess();
  const auto engineHold = core_engine_->LockForUse();
  std::vector<std::complex<double>> amplitudes;
  // Gives one amplitude for each distinct outcome, in the map's sorted key order, so entry i
  // matches the i-th key of get_counts.
  for (const auto& [bits, count] : CountOutcomes()) amplitudes.push_back(core_engine_->Engine().GetAmplitude(bits));
  return amplitudes;
}

std::string Result::get_classicalregister() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) throw RunTimeError(kAmplitudesGone);
  // Needs only the engine record, not a successful run.
  const auto engineHold = core_engine_->LockForUse();
  return ClassicalRegisterText();
}

std::complex<double> Result::get_pauliexpectationvalue(const std::string& pauli,
                                                       const std::vector<uint64_t>& qubits) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) {
    throw RunTimeError("Core engine released. Pauli Exepctation Value can no longer be calculaed for the given job.");
  }
  const QuantumCircuit* circuit = LiveCircuit();
  if (circuit == nullptr) {
    throw RunTimeError(
        "QuantumCircuit released. Pauli Exepctation Value can no longer be calculaed for the given job.");
  }
  const uint64_t qubitCount = circuit->num_qubits;
  // Letters are checked first: an empty string, or one longer than the circuit's qubit count, is
  // refused; then case is folded, so "xz" becomes "XZ".
  if (pauli.empty() || pauli.size() > qubitCount) throw RunTimeError("Invalid Pauli operator.");
  std::string letters = pauli;
  for (char& letter : letters) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letters.find_first_not_of("IXYZ") != std::string::npos) {
    throw RunTimeError("Illegal characters found in the Pauli operator");
  }
  // The engine contracts each listed qubit once, with a letter of its own.
  const std::set<uint64_t> distinct(qubits.begin(), qubits.end());
  // The list must be non-empty, no longer than the qubit count and free of repeats; {0,0} has one
  // distinct entry for two and is refused.
  if (qubits.empty() || qubits.size() > qubitCount || distinct.size() != qubits.size()) {
    throw RunTimeError("Invalid qubit list.");
  }
  for (uint64_t qubit : qubits) {
    if (qubit >= qubitCount) throw RunTimeError("Invalid qubit index in the list.");
  }
  // At least one letter is needed per listed qubit; the whole letter string is passed to the
  // engine.
  if (letters.size() < qubits.size()) throw RunTimeError("Invalid Pauli operator.");
  const auto engineHold = core_engine_->LockForUse();
  return CodedReadout([&] {
    return core_engine_->Engine().GetPauliExpectationValue(std::vector<size_t>(qubits.begin(), qubits.end()), letters);
  });
}

double Result::get_fidelity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) throw RunTimeError(kRequiredDataGone);
  if (LiveCircuit() == nullptr) throw RunTimeError("Result, unable to retrieve the QuantumCircuit.");
  RequireSuccess();
  const auto engineHold = core_engine_->LockForUse();
  EngineClass& engine = core_engine_->Engine();
  // Amplitude of the all-zero basis state, "000" for three qubits.
  const std::complex<double> amplitude = engine.GetAmplitude(std::string(engine.GetNumQubits(), '0'));
  // re*re + im*im with the last addition fused: 0.6+0.8i gives 0.36 + 0.64 = 1.0.
  return std::fma(amplitude.real(), amplitude.real(), amplitude.imag() * amplitude.imag());
}

double Result::get_discardedweight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!core_engine_) throw RunTimeError(kRequiredDataGone);
  RequireSuccess();
  const auto engineHold = core_engine_->LockForUse();
  return core_engine_->Engine().GetDiscardedWeight();
}

void Result::WatchUnchosenMode(std::string modeName, uint64_t bondCap) {
  std::lock_guard<std::mutex> lock(mutex_);
  // emplace on an optional that is already set replaces the earlier mode and cap.
  unchosen_mode_.emplace(std::move(modeName), bondCap);
}

std::optional<std::string> Result::TakeTruncationWarning() {
  std::lock_guard<std::mutex> lock(mutex_);
  // There is no text without a watched mode, a successful run and an engine record.
  if (!unchosen_mode_ || !success_ || !core_engine_) return std::nullopt;
  double weight = 0;
  {
    // The engine lock is scoped to the read, so the text below is built without holding it.
    const auto engineHold = core_engine_->LockForUse();
    weight = core_engine_->Engine().GetDiscardedWeight();
  }
  // Written as a negated greater-than, so a NaN weight gives no warning.
  if (!(weight > kUnchosenModeWeightBound)) return std::nullopt;
  const auto [mode, cap] = *unchosen_mode_;
  // Cleared here, so a later call returns nothing until WatchUnchosenMode runs again.
  unchosen_mode_.reset();
  char weightText[32];
  // "%.3g" keeps three significant digits: 0.00012345 becomes "0.000123". The suggested threshold
  // is four times the cap, so a cap of 64 suggests 256.
  std::snprintf(weightText, sizeof weightText, "%.3g", weight);
  return "The run truncated its state: the default performance mode \"" + mode + "\" capped the bond dimension at " +
         std::to_string(cap) + " and the cuts discarded a weight of " + weightText +
         " (result.get_discardedweight()), so its values are approximate. For more accuracy run with a larger cap, "
         "e.g. performance=\"HighestAccuracy\" or performance=\"Custom\", threshold=" +
         std::to_string(cap * 4) + "; a mode given explicitly is not warned about.";
}

void Result::WarnOfTruncation() {
  // Warns at most once per watched mode, because the take clears it.
  if (const std::optional<std::string> text = TakeTruncationWarning()) WarnUser(*text);
}

uint64_t Result::get_peakmemorysize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  RequireSuccess();
  return peak_memory_;
}

ResultData Result::data() const {
  std::lock_guard<std::mutex> lock(mutex_);
  RequireSuccess();
  ResultData gathered;
  gathered.counts = CountOutcomes();
  // Counts come from the stored shots alone, so a result whose engine is gone still returns them,
  // with has_engine left false.
  if (!core_engine_) return gathered;
  gathered.has_engine = true;
  const auto engineHold = core_engine_->LockForUse();
  EngineClass& engine = core_engine_->Engine();
  const QuantumCircuit* circuit = LiveCircuit();
  // The live circuit's qubit count decides the statevector limit, and the engine's count is used
  // otherwise; wider states leave the statevector empty.
  const uint64_t qubitCount = circuit != nullptr ? circuit->num_qubits : engine.GetNumQubits();
  if (qubitCount <= kLargestStatevectorQubits) gathered.statevector = engine.GetStatevector();
  // These readouts are not wrapped in CodedReadout, so their exceptions pass up unchanged.
  engine.GetProbabilities(AllQubits(engine), gathered.probabilities);
  for (const auto& [bits, count] : gathered.counts) gathered.amplitudes.push_back(engine.GetAmplitude(bits));
  engine.GetDensityMatrix(AllQubits(engine), gathered.density_matrix);
  gathered.classical_register = ClassicalRegisterText();
  return gathered;
}

ResultSummary Result::to_dict() const {
  std::lock_guard<std::mutex> lock(mutex_);
  ResultSummary summary;
  summary.texts = {{"backend_name", backend_name}, {"backend_version", backend_version},
                   {"date", date},                 {"header", header},
                   {"qobj_id", qobj_id},           {"job_id", job_id},
                   {"status", status},             {"success", success_ ? "Success" : "False"}};
  // Copies every stored shot; the success text is "Success" or "False".
  summary.results = results_;
  return summary;
}

std::string Result::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = "Result(backend_name = " + backend_name + "," + "backend_version = " + backend_version + "," +
                     "Job ID = " + job_id + ",";
  text += "'results':[";
  for (const std::string& bits : results_) text += bits + ",";
  // Strings are joined with commas and the trailing comma is dropped: {"01","10"} gives
  // 'results':[01,10], and an empty list gives [].
  if (!results_.empty()) text.pop_back();
  text += "],";
  text += "'device': 'CPU',";
  text += "start_time = " + start_time_ + "," + "end_time = " + end_time_ + "," + "date = " + date + "," +
          "status = " + status + "," + "header = " + header + ",";
  text += "'noise': 'ideal', 'parallel_shots' : 1, 'parallel_state_update' : 1,";
  // Circuit fields appear only while the circuit lives.
  if (const QuantumCircuit* circuit = LiveCircuit()) {
    const std::string phase = FixedSixDecimals(circuit->global_phase);
    text += "qubits = " + std::to_string(circuit->total_qubits) + "," + "global_phase = " + phase + "," +
            "shots = " + std::to_string(circuit->shots) + "," + "circuit_name = " + circuit->name + "," +
            "classical_bits = " + std::to_string(circuit->num_clbits) + ",";
  }
  // Drops the comma after the last field before the closing parenthesis.
  text.pop_back();
  return text + ")";
}

// Every call throws NotImplemented.
void Result::from_dict() const { throw NotImplemented("from_dict"); }

void Result::SaveSystemStateToDiskFile(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The engine, a live circuit and success are checked in that order, and the file is then written
  // with the engine lock held.
  if (!core_engine_) throw RunTimeError("Core is not available. Unable to find system state.");
  const QuantumCircuit* circuit = LiveCircuit();
  if (circuit == nullptr) throw RunTimeError("Result, unable to retrieve the QuantumCircuit.");
  RequireSuccess();
  const auto engineHold = core_engine_->LockForUse();
  WriteSystemStateFile(path, *circuit, *core_engine_);
}

}  // namespace zentrix
