#pragma once
#include <Eigen/Core>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "cuda/cu_context.hpp"
#include "cuda/cu_device_vector.hpp"
#include "engine/mps_state.hpp"
#include "engine/cuda/cu_qubit_tensor.hpp"
#include "engine/engine_class.hpp"
#include "engine/engine_settings.hpp"
#include "foundation/performance_mode.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

// The GPU engine: the matrix product state in device memory, one CuQubitTensor
// per chain position and one bond of singular values after each. Every
// operation that touches the device runs with the run's device made current on
// the calling thread (and the thread's own device restored afterwards), so the
// engine may be made, driven and destroyed from different threads.
template <class T>
class CuCoreEngine : public EngineClass {
 public:
  using Site = CuQubitTensor<T>;
  using Bond = CuRealVector<T>;
  using Matrix = CuComplexMatrix<T>;

  // settings: the run's snapshot; the engine reads nothing from the process-wide settings.
  CuCoreEngine(size_t numQubits, size_t numClbits, double globalPhase, const RunSettings& settings);
  // An independent scratch copy (own context, no backup) that keeps the source's bond cap.
  CuCoreEngine(const CuCoreEngine& source);
  CuCoreEngine& operator=(const CuCoreEngine&) = delete;
  ~CuCoreEngine() override;

  // State and lifecycle (cu_core_engine.cpp).
  std::string GetEngineName() override;
  void ReservedHookA(const std::string& text) override;
  void ReservedHookB() override;
  void ReservedHookC() override;
  void InitializeState(size_t maxBondDimension, bool runFlag, bool asyncRunFlag, double globalPhase) override;
  size_t GetNumQubits() override;
  size_t GetNumClbits() override;
  void SetNumClbits(size_t n) override;
  void ResetToZeroState(size_t maxBondDimension) override;
  void ReleaseTensors() override;
  void SetSequentialMeasureFlag(bool sequential) override;
  void ReorderQubits(const std::vector<size_t>& order) override;
  std::vector<size_t> GetQubitIndexVector() override;
  void RemapQubits(const std::vector<size_t>& order) override;

  // Gate application and the chain order (cu_gate_application.cpp).
  void RestoreQubitOrder() override;
  size_t GetQubitPosition(size_t qubit) override;
  void ApplyIdentity(size_t position) override;
  void ApplyX(size_t position) override;
  void ApplyT(size_t position) override;
  void ApplyS(size_t position) override;
  void ApplyTdg(size_t position) override;
  void ApplySdg(size_t position) override;
  void ApplyH(size_t position) override;
  void ApplySwap(size_t position, size_t position2) override;
  void ApplyCZ(size_t position, size_t position2) override;
  void ApplyCX(size_t position, size_t position2) override;
  int ApplyNoQubitGate(Gates kind) override;
  int ApplyOneQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, size_t position) override;
  int ApplyOneQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, size_t position) override;
  int ApplyTwoQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, Gates kind, size_t position,
                                size_t position2) override;
  int ApplyTwoQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, Gates kind, size_t position,
                               size_t position2) override;

  // Backups (cu_backups.cpp).
  bool HasBackup() override;
  void CreateBackup() override;
  void RestoreBackup() override;
  void DiscardBackup() override;

  // Read-out (cu_state_readout.cpp).
  std::vector<std::complex<double>> GetStatevector() override;

  // List queries (cu_state_queries.cpp): the order restored first, the list
  // refused with "Invalid qubit list." as the CPU engine refuses it, no site exchanged.
  std::vector<std::complex<double>> GetQubitsStatevector(const std::vector<size_t>& qubits) override;
  void GetProbabilities(const std::vector<size_t>& qubits, std::vector<double>& out) override;
  void GetDensityMatrix(const std::vector<size_t>& qubits,
                        std::vector<std::vector<std::complex<double>>>& out) override;
  std::complex<double> GetAmplitude(const std::string& bits) override;
  std::complex<double> GetPauliExpectationValue(const std::vector<size_t>& qubits, const std::string& pauli) override;
  // Bytes the contraction of the run first..last and its host copy hold at their peak;
  // std::bad_alloc when they cannot be counted.
  size_t RunBytes(size_t first, size_t last) const;
  // Gapped lists: entries of the listed positions' marginal (the diagonal, or
  // every entry row by row), the unlisted positions traced out by transfer
  // matrices carried along the run; the bytes they need at their peak.
  std::vector<std::complex<double>> TracedMarginal(const std::vector<size_t>& positions, bool diagonalOnly);
  size_t TracedMarginalBytes(const std::vector<size_t>& positions, bool diagonalOnly) const;
  // The two slices of site p on the host, the bond on its left multiplied in,
  // and the one on its right when p is last (and not the chain's end).
  std::array<Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>, 2> HostSite(size_t p, size_t last);
  // The run first..last contracted and read to the host; component c has position first + u in bit u.
  std::vector<Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>> HostRun(size_t first, size_t last);

  // Reports (cu_engine_reports.cpp). PrintQubitMaps writes QubitMapsText when
  // the run is synchronous and not quiet.
  void PrintQubitMaps(const std::string& title) override;
  std::string QubitMapsText(const std::string& title) const;
  std::string GetMemoryUsageText() override;
  size_t GetMemoryUsage() override;

  // Measurement and classical bits (cu_measurement.cpp).
  void ResetQubit(size_t position) override;
  void Measurequbits(std::vector<size_t> qubits, std::vector<size_t> clbits) override;
  int MeasureQubit(size_t position, size_t endPosition) override;
  std::string GetClassicalRegisterText() override;
  long GetClbit(size_t index) override;
  void SetClbit(size_t index, long value) override;
  std::string GetClbitsText() override;
  // Squared norm of slice value of the site at position, weighed by both neighbouring bonds.
  T SiteProbability(size_t position, size_t value);
  // Identity two-site updates over the non-trivial bonds forward from forwardStart
  // to forwardEnd and, unless sequential, backward from backStart.
  void CanonicalizeRange(size_t backStart, size_t forwardStart, size_t forwardEnd);
  // After a split the cap may have cut, re-splits the whole chain, left to right and
  // back, so that its bonds are the Schmidt values of the state it holds again. Runs
  // never call it: measurements and readouts read the chain as cut, as on the CPU engine.
  void RestoreCanonicalForm();
  // Set when a split may have cut values at the bond cap, or the state came from elsewhere
  // with its own flag.
  bool CanonicalFormLost() const { return canonical_form_lost_; }
  // The weight the splits that made this state dropped since the zero state, summed as
  // the CPU engine sums it: backups, copies and the hand-over carry it.
  double GetDiscardedWeight() override { return discarded_weight_; }
  void RequireFiniteState() override;

  // Imports (cu_state_import.cpp): the checks and texts of the CPU engine's, the
  // state built aside and installed at the end; a backup taken over only from a
  // CuCoreEngine of this precision.
  void SetStatevector(size_t n, const std::vector<std::complex<double>>& amplitudes) override;
  void CopyStateFromEngine(EngineClass& source) override;

  // Hand-over accessors (cu_state_transfer.cpp): the state read out site by site
  // for a CPU engine. Index arguments are not checked; the copiers throw
  // std::runtime_error "<k>. Invalid data length for transfer." when n is not
  // the slice's or bond's element count.
  size_t GetSiteCount() const { return Sites.size(); }
  size_t GetSiteMaxBondDimension(size_t i) const { return Sites[i]->MaxBondDimension; }
  size_t GetTensorThreadCountA() const { return Site::ThreadCountA.load(); }
  size_t GetTensorThreadCountB() const { return Site::ThreadCountB.load(); }
  size_t GetSliceCount(size_t i) const { return Sites[i]->SliceCount(); }
  size_t GetSliceRows(size_t i, size_t j) const { return Sites[i]->Slices[j]->GetRows(); }
  size_t GetSliceCols(size_t i, size_t j) const { return Sites[i]->Slices[j]->GetCols(); }
  void get_tensor_data_f(size_t i, size_t j, std::complex<float>* destination, size_t n)
    requires std::is_same_v<T, float>;
  void get_tensor_data_d(size_t i, size_t j, std::complex<double>* destination, size_t n)
    requires std::is_same_v<T, double>;
  size_t GetBondCount() const { return Bonds.size(); }
  size_t GetBondSize(size_t i) const { return Bonds[i]->GetSize(); }
  void get_bond_data_f(size_t i, float* destination, size_t n)
    requires std::is_same_v<T, float>;
  void get_bond_data_d(size_t i, double* destination, size_t n)
    requires std::is_same_v<T, double>;
  void CopyQubitIndexTo(size_t* destination, size_t n) const;
  void CopyQubitSequenceTo(size_t* destination, size_t n) const;
  // Device to host in chunks of at most 100 MiB through a page-locked staging
  // buffer of min(bytes, 100 MiB) made for the call; RunTimeError "Unable to
  // allocate host memory" or "Unable to copy from CUDA device memory.".
  void CopyDeviceToHost(const void* source, void* destination, size_t bytes) const;

  // The state as the CPU engine holds it (slices, bonds, caps, the class-wide
  // thread counts, maps): the staging form of snapshots and the state file.
  MpsState<T> StageToHost() const;
  // A host state uploaded aside and put in place once every copy has succeeded.
  void InstallHostState(MpsState<T>&& host);

  // Snapshots and the state-file section (cu_snapshots.cpp): the CPU engine's
  // body writer and checked reader over a host staging state, so that either
  // engine family reads what the other wrote.
  EngineSnapshotBlock CreateSnapshot() override;
  void RestoreSnapshot(const EngineSnapshot& snapshot) override;
  void SaveSystemState(std::ofstream& out) override;
  void LoadSystemState(std::ifstream& in) override;

  // Chain operations (cu_gate_application.cpp); positions, not qubits.
  //
  // The two-site update of a gate whose first qubit is at a and second at b: the
  // site farther right moves next to the other and stays there. gate (4 x 4,
  // column-major, host memory) may be null for the kinds that read no matrix.
  void ApplyTwoSiteGate(size_t a, size_t b, Gates kind, const std::complex<T>* gate);
  void AbsorbOuterBonds(size_t left, size_t right);
  void RemoveOuterBonds(size_t left, size_t right);
  // Splits whose first decomposition failed and that another one made; the
  // first is printed (not in quiet or asynchronous runs).
  size_t GetSplitFallbacks() const { return split_fallbacks_; }
  // Exchanges the sites at j and j + 1 (a full two-site update) and records it in both maps.
  void ExchangeSites(size_t j);
  void MoveSite(size_t from, size_t to);
  // An ascending copy of the list, sorted by neighbour exchanges of the list's
  // places that the chain mirrors (ExchangeSites(j) for places j, j + 1).
  std::vector<size_t> OrderListedSites(const std::vector<size_t>& list);

  // Contractions (cu_state_readout.cpp). The run first..last as one tensor of
  // 2^(last - first + 1) slices (site first the most significant bit), with the
  // outer bonds multiplied in; the engine is only read.
  Site ContractSiteRange(size_t first, size_t last);
  // The run from the smallest to the largest listed position after ordering the
  // list on this engine; RunTimeError "Invalid qubit list." for an empty list, a
  // position out of range or a repeated one.
  Site ContractListedSites(const std::vector<size_t>& positions);

  // Read access for tests and the later parts of the engine.
  const std::vector<std::unique_ptr<Site>>& GetSites() const { return Sites; }
  const std::vector<std::unique_ptr<Bond>>& GetBonds() const { return Bonds; }
  const std::vector<std::unique_ptr<Site>>& GetBackupSites() const { return BackupSites; }
  const std::vector<std::unique_ptr<Bond>>& GetBackupBonds() const { return BackupBonds; }
  const std::vector<size_t>& GetQubitSequenceVector() const { return QubitSequenceVector; }
  size_t GetMaxBondDimension() const { return MaxBondDimension; }
  int GetDevice() const { return device_; }
  CuContext<T>& GetContext() const { return *Context; }
  const EngineSettings& Settings() const { return settings_; }

 private:
  template <class Data>
  int ApplyOneQubitMatrix(const Data* data, size_t rows, size_t cols, size_t position);
  template <class Data>
  int ApplyTwoQubitMatrix(const Data* data, size_t rows, size_t cols, Gates kind, size_t position, size_t position2);
  void RequirePosition(size_t position) const;
  void RebuildQubitSequence();
  // Applies the pending layout to both maps; no site moves, so readouts that take the chain
  // in any order leave the state as it is.
  void ApplyPendingLayout();
  // NumQubits |0> sites (cap maxBond) with trivial bonds, in place of the present ones.
  void BuildZeroState(size_t maxBond);
  void ReleaseAll() noexcept;
  void ReportSplitFallback(size_t failedFirst);
  // A checked, loaded state put in place, StateLoaded set.
  void InstallLoaded(MpsState<T>&& loaded);

  EngineSettings settings_;
  size_t split_fallbacks_ = 0;
  bool canonical_form_lost_ = false;
  bool backup_canonical_form_lost_ = false;
  double discarded_weight_ = 0;
  double backup_discarded_weight_ = 0;
  int device_ = 0;
  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  bool BackupFlag = false;
  size_t NumQubits = 0;
  size_t NumClbits = 0;
  double GlobalPhase = 0;
  std::random_device RandomDevice{"default"};
  // NOLINTEND(readability-identifier-naming)
  // Seeded from RandomDevice when the engine is made (SeededGenerator); each engine has its own.
  std::mt19937 random_generator_;
  // NOLINTBEGIN(readability-identifier-naming)
  std::uniform_real_distribution<T> UniformDistribution{T(0), T(1)};
  int64_t StartTime = 0;
  bool GatesEnabled = true;
  std::vector<long> ClassicalBits;
  size_t MaxBondDimension = kDefaultBondCap;
  bool RunFlag = false;
  uint64_t ThreadCountA = 1;
  uint64_t ThreadCountB = 1;
  bool AsyncRunFlag = true;
  bool StateLoaded = false;
  bool SequentialMeasure = false;
  // Declared before the sites and bonds, so that they go first.
  std::unique_ptr<CuContext<T>> Context;
  std::vector<std::unique_ptr<Site>> Sites;
  std::vector<std::unique_ptr<Bond>> Bonds;
  // NOLINTEND(readability-identifier-naming)
  // The bond a two-site update replaced, whose storage the next one reuses.
  std::unique_ptr<Bond> spare_bond_;
  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  std::vector<size_t> QubitIndexVector;
  std::vector<size_t> QubitSequenceVector;
  std::vector<std::unique_ptr<Site>> BackupSites;
  std::vector<std::unique_ptr<Bond>> BackupBonds;
  std::vector<size_t> BackupQubitIndexVector;
  std::vector<size_t> BackupQubitSequenceVector;
  // NOLINTEND(readability-identifier-naming)
};

// The GPU engine's memory text: "Core:<core> Backup:<backup> Reusable:<reusable>
// Total:<MB>.<leftover bytes> MB".
std::string CuMemoryUsageText(size_t core, size_t backup, size_t reusable);

extern template class CuCoreEngine<float>;
extern template class CuCoreEngine<double>;

}  // namespace zentrix
