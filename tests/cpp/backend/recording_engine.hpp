/*
 * A fake engine for the executor tests: every operation that does engine work is pushed onto calls
 * as "Name(arguments)" text, while queries, snapshots and state I/O do nothing and return fixed or
 * empty values. Tests steer its answers through the public fields: measure_rule or follow_guide
 * choose measurement outcomes, memory_sequence feeds GetMemoryUsage, and the fail_, refuse_ and
 * takes_ flags make calls throw, leave no backup or decline. Measured outcomes land in clbits,
 * which GetClbit, GetClbitsText and GetClassicalRegisterText read back, and InitializeState clears
 * them again. A test can then compare calls, or CallsStartingWith a prefix, against the exact
 * order it expects.
 */
#pragma once
// An engine that records the operations the backend layer calls, in order, and
// answers with programmable values: the main tool of the executor tests.
#include <complex>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_class.hpp"

namespace zentrix::testing {

// Qubit and classical-bit positions are used as given: GetQubitPosition is the identity and the
// reordering calls do nothing, so recorded positions match what the backend passed.
class RecordingEngine : public EngineClass {
 public:
  // clbits starts as that many zeros, and qubits_ is only reported back by GetNumQubits.
  RecordingEngine(size_t qubits = 3, size_t clbits = 3) : clbits(clbits, 0), qubits_(qubits) {}

  // Every call, as "Name(arguments)".
  std::vector<std::string> calls;
  // Classical bits as GetClbit reports them.
  std::vector<long> clbits;
  // Outcome of measuring a qubit in a shot (default 0).
  std::function<long(size_t qubit, uint64_t shot)> measure_rule;
  // Outcomes taken from the guide string of the current shot, as guided engines measure.
  bool follow_guide = false;
  // Values GetMemoryUsage returns in turn; the last one repeats.
  std::vector<size_t> memory_sequence{0};
  // HasBackup reports this flag; CreateBackup sets it, DiscardBackup clears it,
  // CopyStateFromEngine may set it, and RestoreBackup leaves it as it is.
  bool backup = false;
  // Both failure flags throw before anything is recorded, so a failing call leaves no entry in
  // calls.
  bool fail_measure = false;
  bool fail_reset = false;
  // CopyStateFromEngine leaves no backup (as the engines do for a bad source).
  bool refuse_copy = false;
  // Data pointers the matrix operations received.
  const void* last_matrix = nullptr;
  // Whether ApplyControlledPhase takes the phase (recorded) or declines (not recorded).
  bool takes_controlled_phase = false;
  // Whether the block-matrix calls take the matrix (recorded, kept in last_block) or decline.
  bool takes_block_matrix = false;
  std::vector<std::complex<double>> last_block;

  // The calls whose text starts with prefix.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    // rfind at position 0 matches only at the start, so "Apply" finds "ApplyX(0)" but not
    // "OneQubitDouble(...)".
    std::vector<std::string> found;
    for (const auto& call : calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }

  std::string GetEngineName() override { return "RecordingEngine"; }
  void ReservedHookA(const std::string&) override {}
  void ReservedHookB() override {}
  void ReservedHookC() override {}
  void PrintQubitMaps(const std::string&) override {}
  // Not recorded: every pass asks it, and the recorded calls are the engine's work.
  void RequireFiniteState() override {}
  std::string GetMemoryUsageText() override { return " Total: 1 MB"; }
  // The index stops at the last entry: with {5, 7} the reads give 5, 7, 7, 7. The sequence must
  // hold at least one value.
  size_t GetMemoryUsage() override {
    const size_t value = memory_sequence[std::min(memory_reads_, memory_sequence.size() - 1)];
    ++memory_reads_;
    return value;
  }
  // Only the bond dimension is recorded; zeroing clbits here means each initialization starts with
  // cleared classical bits.
  void InitializeState(size_t maxBondDimension, bool, bool, double) override {
    calls.push_back("InitializeState(" + std::to_string(maxBondDimension) + ")");
    std::fill(clbits.begin(), clbits.end(), 0);
  }
  bool HasBackup() override { return backup; }
  void RestoreQubitOrder() override { calls.push_back("RestoreQubitOrder()"); }
  size_t GetQubitPosition(size_t qubit) override { return qubit; }
  void ReorderQubits(const std::vector<size_t>&) override {}
  std::vector<size_t> GetQubitIndexVector() override { return {}; }
  void SetSequentialMeasureFlag(bool sequential) override {
    calls.push_back(std::string("SetSequentialMeasureFlag(") + (sequential ? "1" : "0") + ")");
  }
  // The position is recorded only when the reset succeeds.
  void ResetQubit(size_t position) override {
    if (fail_reset) throw std::runtime_error("engine reset failure");
    calls.push_back("ResetQubit(" + std::to_string(position) + ")");
  }
  void ApplyIdentity(size_t p) override { Record("ApplyIdentity", p); }
  void ApplyX(size_t p) override { Record("ApplyX", p); }
  void ApplyT(size_t p) override { Record("ApplyT", p); }
  void ApplyS(size_t p) override { Record("ApplyS", p); }
  void ApplyTdg(size_t p) override { Record("ApplyTdg", p); }
  void ApplySdg(size_t p) override { Record("ApplySdg", p); }
  void ApplyH(size_t p) override { Record("ApplyH", p); }
  void ApplySwap(size_t p, size_t q) override { Record("ApplySwap", p, q); }
  bool TakesControlledPhase() const override { return takes_controlled_phase; }
  // Declining returns false with nothing recorded, so only phases the engine actually took appear
  // in calls.
  bool ApplyControlledPhase(const std::vector<size_t>& positions, double angle) override {
    if (!takes_controlled_phase) return false;
    std::string text = "ControlledPhase(";
    for (size_t p : positions) text += std::to_string(p) + ",";
    calls.push_back(text + std::to_string(angle) + ")");
    return true;
  }
  // Both precisions share RecordBlock and differ only in the recorded name.
  bool ApplyBlockMatrixDouble(const std::complex<double>* data, std::span<const size_t> positions) override {
    return RecordBlock("BlockMatrixDouble", data, positions);
  }
  bool ApplyBlockMatrixFloat(const std::complex<float>* data, std::span<const size_t> positions) override {
    return RecordBlock("BlockMatrixFloat", data, positions);
  }
  void ApplyCZ(size_t p, size_t q) override { Record("ApplyCZ", p, q); }
  void ApplyCX(size_t p, size_t q) override { Record("ApplyCX", p, q); }
  // The gate kind is recorded as its integer value.
  int ApplyNoQubitGate(Gates kind) override {
    calls.push_back("ApplyNoQubitGate(" + std::to_string(kind) + ")");
    return 0;
  }
  // Only the pointer is kept, so a test can check which buffer was passed; the matrix entries are
  // not copied.
  int ApplyOneQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, size_t p) override {
    last_matrix = data;
    calls.push_back("OneQubitDouble(" + Shape(rows, cols) + std::to_string(p) + ")");
    return 0;
  }
  int ApplyOneQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, size_t p) override {
    last_matrix = data;
    calls.push_back("OneQubitFloat(" + Shape(rows, cols) + std::to_string(p) + ")");
    return 0;
  }
  int ApplyTwoQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, Gates kind, size_t p,
                                size_t q) override {
    last_matrix = data;
    calls.push_back("TwoQubitDouble(" + Shape(rows, cols) + std::to_string(kind) + "," + std::to_string(p) + "," +
                    std::to_string(q) + ")");
    return 0;
  }
  int ApplyTwoQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, Gates kind, size_t p,
                               size_t q) override {
    last_matrix = data;
    calls.push_back("TwoQubitFloat(" + Shape(rows, cols) + std::to_string(kind) + "," + std::to_string(p) + "," +
                    std::to_string(q) + ")");
    return 0;
  }
  // Each qubits[i] writes its outcome into clbits[bits[i]]; at() throws when a bit index is beyond
  // clbits, and bits must be at least as long as qubits.
  void Measurequbits(std::vector<size_t> qubits, std::vector<size_t> bits) override {
    if (fail_measure) throw std::runtime_error("engine measurement failure");
    calls.push_back("Measurequbits(" + List(qubits) + "," + List(bits) + ")");
    for (size_t i = 0; i < qubits.size(); ++i) clbits.at(bits[i]) = Outcome(qubits[i]);
  }
  // Single-qubit measurement is neither recorded nor stored and always reports 0.
  int MeasureQubit(size_t, size_t) override { return 0; }
  void CreateBackup() override {
    calls.push_back("CreateBackup()");
    backup = true;
  }
  void RestoreBackup() override { calls.push_back("RestoreBackup()"); }
  size_t GetNumQubits() override { return qubits_; }
  size_t GetNumClbits() override { return clbits.size(); }
  void SetNumClbits(size_t n) override { clbits.resize(n, 0); }
  void ResetToZeroState(size_t) override {}
  void ReleaseTensors() override {}
  void DiscardBackup() override { backup = false; }
  void RemapQubits(const std::vector<size_t>& order) override { calls.push_back("RemapQubits(" + List(order) + ")"); }
  std::string GetClassicalRegisterText() override { return GetClbitsText(); }
  long GetClbit(size_t index) override { return clbits.at(index); }
  void SetClbit(size_t index, long value) override { clbits.at(index) = value; }
  // The highest classical bit comes first: clbits {1, 0, 0} gives "001". Any value other than 1
  // prints as '0'.
  std::string GetClbitsText() override {
    std::string text;
    for (auto bit = clbits.rbegin(); bit != clbits.rend(); ++bit) text += *bit == 1 ? '1' : '0';
    return text;
  }
  // The call is recorded, but the returned statevector is always empty.
  std::vector<std::complex<double>> GetStatevector() override {
    calls.push_back("GetStatevector()");
    return {};
  }
  std::vector<std::complex<double>> GetQubitsStatevector(const std::vector<size_t>&) override { return {}; }
  void GetProbabilities(const std::vector<size_t>&, std::vector<double>&) override {}
  void GetDensityMatrix(const std::vector<size_t>&, std::vector<std::vector<std::complex<double>>>&) override {}
  std::complex<double> GetPauliExpectationValue(const std::vector<size_t>& qubits, const std::string& pauli) override {
    calls.push_back("Pauli(" + List(qubits) + "," + pauli + ")");
    return {0.25, 0.0};
  }
  std::complex<double> GetAmplitude(const std::string& bits) override {
    calls.push_back("GetAmplitude(" + bits + ")");
    return {0.5, -0.25};
  }
  EngineSnapshotBlock CreateSnapshot() override { return nullptr; }
  void RestoreSnapshot(const EngineSnapshot&) override {}
  void SetStatevector(size_t, const std::vector<std::complex<double>>&) override {}
  // The backup flag is set only when the source reports a backup and refuse_copy is off; otherwise
  // it keeps its old value rather than being cleared.
  void CopyStateFromEngine(EngineClass& source) override {
    calls.push_back("CopyStateFromEngine()");
    if (!refuse_copy && source.HasBackup()) backup = true;
  }
  void SaveSystemState(std::ofstream&) override {}
  void LoadSystemState(std::ifstream&) override {}

 private:
  // With follow_guide the current shot's guide string is read from its right end, so qubit 0 is
  // its last character: guide "10" gives qubit 0 → 0 and qubit 1 → 1. Otherwise measure_rule
  // decides, and 0 is used when it is unset.
  long Outcome(size_t qubit) {
    if (follow_guide) {
      const std::string& guide = guideStrings.at(shotNumber - shotBase);
      return guide.at(guide.size() - 1 - qubit) == '1' ? 1 : 0;
    }
    return measure_rule ? measure_rule(qubit, shotNumber) : 0;
  }
  void Record(const char* name, size_t p) { calls.push_back(std::string(name) + "(" + std::to_string(p) + ")"); }
  void Record(const char* name, size_t p, size_t q) {
    calls.push_back(std::string(name) + "(" + std::to_string(p) + "," + std::to_string(q) + ")");
  }
  template <class Entry>
  bool RecordBlock(const char* name, const Entry* data, std::span<const size_t> positions) {
    if (!takes_block_matrix) return false;
    calls.push_back(std::string(name) + "(" + List(std::vector<size_t>(positions.begin(), positions.end())) + ")");
    // A block on n positions is a 2^n by 2^n matrix: two positions copy 4 × 4 = 16 entries, so
    // data must hold that many.
    const size_t entries = (size_t{1} << positions.size()) * (size_t{1} << positions.size());
    last_block.assign(data, data + entries);
    return true;
  }
  // Gives "2x2," with the trailing comma, so callers append the next argument directly.
  static std::string Shape(size_t rows, size_t cols) { return std::to_string(rows) + "x" + std::to_string(cols) + ","; }
  // Space-separated values in brackets: {0, 2} gives "[0 2]", and an empty list gives "[]".
  static std::string List(const std::vector<size_t>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string(values[i]);
    }
    return text + "]";
  }

  size_t qubits_;
  // Counts GetMemoryUsage calls and selects the next memory_sequence entry.
  size_t memory_reads_ = 0;
};

}  // namespace zentrix::testing
