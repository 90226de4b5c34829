#pragma once
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentrix {

class CoreEngine;
class QuantumCircuit;

// Everything the data accessor gathers, in the order of its keys.
struct ResultData {
  std::map<std::string, uint64_t> counts;
  bool has_engine = false;
  // Only for circuits of at most 16 qubits.
  std::optional<std::vector<std::complex<double>>> statevector;
  std::vector<double> probabilities;
  std::vector<std::complex<double>> amplitudes;
  std::vector<std::vector<std::complex<double>>> density_matrix;
  std::string classical_register;
};

// The dictionary form: the texts, "Success" or "False", and the outcomes.
struct ResultSummary {
  std::vector<std::pair<std::string, std::string>> texts;  // backend_name .. success, in key order
  std::vector<std::string> results;
};

// The outcome of one run: descriptive texts, the measured bit string of every
// shot in storing order, the run's times and peak memory and, once the run has
// finished, the engine record whose final state answers the state queries.
//
// The run's thread appends shots and hands the engine record over while Python
// reads, so every accessor and the text form work under the result's mutex.
class Result {
 public:
  // The largest number of outcomes kept; later shots go only to the data file.
  static constexpr size_t kStoredShotLimit = 100'000'000;

  // The Python constructor's result: empty texts but the date (now) and status.
  Result();
  // The submission paths' result; status is always "Functional".
  Result(std::string backend_name, std::string backend_version, std::string qobj_id, std::string job_id,
         std::string date, std::string status, std::string header);
  ~Result();
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  // The circuit the run is for; not owned (a dead circuit counts as none).
  void SetCircuit(QuantumCircuit* circuit);
  // The circuit the run is for, owned by the result (an asynchronous run's copy).
  void KeepCircuit(std::shared_ptr<QuantumCircuit> circuit);
  // Stores the engine record (none after a failed engine) and attaches it to
  // the circuit; the record held before is released.
  void SetCoreEngine(std::shared_ptr<CoreEngine> record);
  void SetRunTimes(std::string start, std::string end);
  void SetPeakMemory(uint64_t bytes);
  void MarkSucceeded();
  // Appends one shot's bits unless kStoredShotLimit outcomes are held; false when not stored.
  bool AppendShot(const std::string& bits);
  // For tests of the limit.
  void SetStoredShotLimit(size_t limit);

  // Python accessors; the failures are RunTimeError with the system's texts.
  std::map<std::string, uint64_t> get_counts() const;
  std::vector<std::string> get_memory() const;
  std::vector<std::complex<double>> get_statevector() const;
  // No list, or an empty one: all qubits of the engine.
  std::vector<double> get_probabilities(const std::optional<std::vector<uint64_t>>& qubits) const;
  std::vector<std::vector<std::complex<double>>> get_densitymatrix() const;
  std::vector<std::complex<double>> get_amplitude() const;
  std::string get_classicalregister() const;
  std::complex<double> get_pauliexpectationvalue(const std::string& pauli, const std::vector<uint64_t>& qubits) const;
  double get_fidelity() const;
  // The weight the bond cap's cuts dropped from the final state: the sum of the squared
  // singular values cut (about 1 - fidelity with the uncut state while it is small).
  double get_discardedweight() const;
  uint64_t get_peakmemorysize() const;
  ResultData data() const;
  ResultSummary to_dict() const;
  std::string Text() const;
  [[noreturn]] void from_dict() const;
  void SaveSystemStateToDiskFile(const std::string& path) const;

  // Read-only Python properties.
  std::string backend_name;
  std::string backend_version;
  std::string qobj_id;
  std::string job_id;
  std::string date;
  std::string status;
  std::string header;
  bool Success() const;
  std::vector<std::string> Results() const;

  // Under the mutex: the engine record.
  std::shared_ptr<CoreEngine> CoreEngineRecord() const;

  // A run in a performance mode the caller did not choose: once it has succeeded and its
  // cuts dropped more than kUnchosenModeWeightBound, TakeTruncationWarning gives the
  // warning text once (and nothing afterwards, or for any other run).
  static constexpr double kUnchosenModeWeightBound = 1e-4;
  void WatchUnchosenMode(std::string modeName, uint64_t bondCap);
  std::optional<std::string> TakeTruncationWarning();
  // Gives that warning to the user (a Python RuntimeWarning on the Python thread).
  void WarnOfTruncation();

 private:
  QuantumCircuit* LiveCircuit() const;
  std::map<std::string, uint64_t> CountOutcomes() const;
  std::string ClassicalRegisterText() const;
  void RequireSuccess() const;

  mutable std::mutex mutex_;
  bool success_ = false;
  std::vector<std::string> results_;
  QuantumCircuit* circuit_ = nullptr;
  std::weak_ptr<const void> circuit_alive_;
  std::string start_time_;
  std::string end_time_;
  uint64_t peak_memory_ = 0;
  size_t stored_shot_limit_ = kStoredShotLimit;
  std::shared_ptr<CoreEngine> core_engine_;
  std::shared_ptr<QuantumCircuit> owned_circuit_;
  // Set by WatchUnchosenMode: the mode's name and cap; cleared once warned.
  std::optional<std::pair<std::string, uint64_t>> unchosen_mode_;
};

}  // namespace zentrix
