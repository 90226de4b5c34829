#pragma once
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/gates.hpp"

namespace zentrix {

// The largest register whose whole statevector the engines hand out.
inline constexpr size_t kStatevectorQubitLimit = 16;

// What RestoreBackup throws (a RunTimeError) when the engine holds no backup.
inline constexpr const char* kNoBackupToRestore = "No backup of the state to restore.";

// Packed engine state in one malloc'd block (layout defined by the engine section).
struct EngineSnapshot;

struct MallocDeleter {
  void operator()(void* block) const { std::free(block); }
};
using EngineSnapshotBlock = std::unique_ptr<EngineSnapshot, MallocDeleter>;

// The simulation engine the backend layer runs circuits on. Gate, reset and
// measurement operations take chain positions (GetQubitPosition), not qubits.
// Matrix operations come in double/float pairs: an engine carries out those of
// its own precision and answers the others with 0, changing nothing. Every int
// result is 0; failures are exceptions. One thread uses an engine at a time.
class EngineClass {
 public:
  virtual ~EngineClass() = default;

  virtual std::string GetEngineName() = 0;
  virtual void ReservedHookA(const std::string& text) = 0;
  virtual void ReservedHookB() = 0;
  virtual void ReservedHookC() = 0;
  virtual void PrintQubitMaps(const std::string& prefix) = 0;
  virtual std::string GetMemoryUsageText() = 0;
  virtual size_t GetMemoryUsage() = 0;
  virtual void InitializeState(size_t maxBondDimension, bool runFlagA, bool runFlagB, double globalPhase) = 0;
  virtual bool HasBackup() = 0;
  virtual void RestoreQubitOrder() = 0;
  // Applies the pending layout and leaves the chain in an order the engine's measurements
  // and readouts accept: by default the standard one.
  virtual void SettleQubitOrder() { RestoreQubitOrder(); }
  virtual size_t GetQubitPosition(size_t qubit) = 0;
  virtual void ReorderQubits(const std::vector<size_t>& order) = 0;
  // Pairs of qubits that the coming gates join, in whatever order they come (commuting
  // gates): an engine that chooses which qubit of a distant gate moves may count them as
  // met already. By default nothing is kept.
  virtual void ExpectMeetings(const std::vector<std::pair<size_t, size_t>>& pairs) { (void)pairs; }
  virtual std::vector<size_t> GetQubitIndexVector() = 0;
  // The weight the truncated splits of the current state dropped since its zero state (the
  // sum of the squared singular values cut, each split's relative to its pair); 0 for an
  // engine that does not count it.
  virtual double GetDiscardedWeight() { return 0.0; }
  // Throws InvalidStateError "Invalid quantum state: probabilities are not finite."
  // when the current state's are not, and "Invalid quantum state: probabilities sum
  // to zero." when its norm is zero or too small to divide by (RequireFiniteChain's
  // rule); a run checks this before it reports success.
  virtual void RequireFiniteState() = 0;
  virtual void SetSequentialMeasureFlag(bool sequential) = 0;
  virtual void ResetQubit(size_t position) = 0;
  virtual void ApplyIdentity(size_t position) = 0;
  virtual void ApplyX(size_t position) = 0;
  virtual void ApplyT(size_t position) = 0;
  virtual void ApplyS(size_t position) = 0;
  virtual void ApplyTdg(size_t position) = 0;
  virtual void ApplySdg(size_t position) = 0;
  virtual void ApplyH(size_t position) = 0;
  virtual void ApplySwap(size_t position, size_t position2) = 0;
  virtual void ApplyCZ(size_t position, size_t position2) = 0;
  virtual void ApplyCX(size_t position, size_t position2) = 0;
  virtual int ApplyNoQubitGate(Gates kind) = 0;
  virtual int ApplyOneQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols,
                                        size_t position) = 0;
  virtual int ApplyOneQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols,
                                       size_t position) = 0;
  virtual int ApplyTwoQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, Gates kind,
                                        size_t position, size_t position2) = 0;
  virtual int ApplyTwoQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, Gates kind,
                                       size_t position, size_t position2) = 0;
  virtual void Measurequbits(std::vector<size_t> qubits, std::vector<size_t> clbits) = 0;
  virtual int MeasureQubit(size_t position, size_t endPosition) = 0;
  virtual void CreateBackup() = 0;
  // The live state becomes the backup's copy; without a backup, kNoBackupToRestore.
  virtual void RestoreBackup() = 0;
  virtual size_t GetNumQubits() = 0;
  virtual size_t GetNumClbits() = 0;
  virtual void SetNumClbits(size_t n) = 0;
  virtual void ResetToZeroState(size_t maxBondDimension) = 0;
  virtual void ReleaseTensors() = 0;
  virtual void DiscardBackup() = 0;
  virtual void RemapQubits(const std::vector<size_t>& order) = 0;
  virtual std::string GetClassicalRegisterText() = 0;
  virtual long GetClbit(size_t index) = 0;
  // Writes one classical bit, as a measurement into it would.
  virtual void SetClbit(size_t index, long value) = 0;
  virtual std::string GetClbitsText() = 0;
  virtual std::vector<std::complex<double>> GetStatevector() = 0;
  virtual std::vector<std::complex<double>> GetQubitsStatevector(const std::vector<size_t>& qubits) = 0;
  virtual void GetProbabilities(const std::vector<size_t>& qubits, std::vector<double>& out) = 0;
  virtual void GetDensityMatrix(const std::vector<size_t>& qubits,
                                std::vector<std::vector<std::complex<double>>>& out) = 0;
  virtual std::complex<double> GetPauliExpectationValue(const std::vector<size_t>& qubits,
                                                        const std::string& pauli) = 0;
  virtual std::complex<double> GetAmplitude(const std::string& bits) = 0;
  virtual EngineSnapshotBlock CreateSnapshot() = 0;
  virtual void RestoreSnapshot(const EngineSnapshot& snapshot) = 0;
  virtual void SetStatevector(size_t n, const std::vector<std::complex<double>>& amplitudes) = 0;
  // Takes over the backup state of another engine of the same family and precision.
  virtual void CopyStateFromEngine(EngineClass& source) = 0;
  virtual void SaveSystemState(std::ofstream& out) = 0;
  virtual void LoadSystemState(std::ifstream& in) = 0;
  // The phase e^(i angle) on the basis states where every qubit at `positions` (two or more,
  // all different) is 1, in one step. false, with nothing changed, from an engine that has no
  // such step: the caller then runs the gates the phase was built from.
  virtual bool ApplyControlledPhase(const std::vector<size_t>& positions, double angle) {
    (void)positions;
    (void)angle;
    return false;
  }
  // Whether ApplyControlledPhase takes every phase of two or more distinct positions, so
  // that a gate built of several such phases can be begun knowing it will be finished.
  virtual bool TakesControlledPhase() const { return false; }
  // A gate on two or three distinct positions given as one 2^k x 2^k matrix (column major),
  // bit j of its basis index the value of the qubit at positions[j], applied in one step.
  // false, with nothing changed, from an engine without such a step or for a matrix of the
  // other precision: the caller then applies the gates the matrix was built from.
  virtual bool ApplyBlockMatrixDouble(const std::complex<double>* data, std::span<const size_t> positions) {
    (void)data;
    (void)positions;
    return false;
  }
  virtual bool ApplyBlockMatrixFloat(const std::complex<float>* data, std::span<const size_t> positions) {
    (void)data;
    (void)positions;
    return false;
  }

  // Pending layout: entry k names the qubit that is to become qubit k; applied
  // once by RestoreQubitOrder.
  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  std::vector<size_t> QubitRemapVector;
  uint64_t shotNumber = 0;
  // Shot number of guideStrings[0].
  uint64_t shotBase = 0;
  // One outcome per shot, read by measurement when the run is guided.
  std::vector<std::string> guideStrings;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace zentrix
