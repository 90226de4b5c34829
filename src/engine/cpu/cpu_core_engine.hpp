#pragma once
#include <complex>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup_sampler.hpp"
#include "engine/mps_state.hpp"
#include "engine/qubit_tensor.hpp"
#include "engine/cpu/stacked_block.hpp"
#include "engine/cpu/svd_split.hpp"
#include "engine/engine_class.hpp"
#include "engine/engine_settings.hpp"
#include "engine/measurement_plan.hpp"
#include "engine/qubit_partners.hpp"
#include "foundation/performance_mode.hpp"
#include "foundation/run_settings.hpp"

namespace zentrix {

// How a two-qubit kind changes a merged pair (gates/gate_kinds.hpp).
enum class PairKernel : uint8_t;

// The CPU engine: the state as a matrix product state in main memory, one
// QubitTensor per position and BondValues between neighbours. Two-qubit gates
// merge two neighbouring positions and split them again by a truncated
// singular value decomposition; large decompositions may go to the GPU through
// a seam that is only opened when the first one is handed over.
template <class T>
class CpuCoreEngine : public EngineClass, public BackupSampler {
 public:
  using Matrix = ComplexMatrix<T>;

  // settings: the run's snapshot; the engine reads nothing from the process-wide settings.
  CpuCoreEngine(size_t numQubits, size_t numClbits, double globalPhase, const RunSettings& settings);
  // A scratch copy of the current state (no backup, cap 64) for the state queries.
  CpuCoreEngine(const CpuCoreEngine& source);
  CpuCoreEngine& operator=(const CpuCoreEngine&) = delete;
  ~CpuCoreEngine() override = default;

  // Lifecycle and description (cpu_core_engine.cpp).
  std::string GetEngineName() override;
  void ReservedHookA(const std::string& text) override;
  void ReservedHookB() override;
  void ReservedHookC() override;
  void PrintQubitMaps(const std::string& prefix) override;
  std::string GetMemoryUsageText() override;
  size_t GetMemoryUsage() override;
  void InitializeState(size_t maxBondDimension, bool runFlagA, bool runFlagB, double globalPhase) override;
  size_t GetNumQubits() override;
  size_t GetNumClbits() override;
  void SetNumClbits(size_t n) override;
  void ResetToZeroState(size_t maxBondDimension) override;
  void ReleaseTensors() override;
  void SetSequentialMeasureFlag(bool sequential) override;
  // What InitializeState stores for a shot, with no tensor touched: a state handed
  // over from the GPU engine mid-shot takes the run's settings this way.
  void SetRunSettings(size_t maxBondDimension, bool runFlagA, bool runFlagB);
  // A state built elsewhere (the GPU engine's, at the hand-over) put in place as it is.
  void InstallState(MpsState<T> installed);

  // One-qubit gates (one_qubit_gates.cpp).
  void ApplyIdentity(size_t position) override;
  void ApplyX(size_t position) override;
  void ApplyT(size_t position) override;
  void ApplyS(size_t position) override;
  void ApplyTdg(size_t position) override;
  void ApplySdg(size_t position) override;
  void ApplyH(size_t position) override;
  int ApplyNoQubitGate(Gates kind) override;
  int ApplyOneQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, size_t position) override;
  int ApplyOneQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, size_t position) override;

  // Two-qubit gates (two_qubit_gates.cpp).
  void ApplySwap(size_t position, size_t position2) override;
  void ApplyCZ(size_t position, size_t position2) override;
  void ApplyCX(size_t position, size_t position2) override;
  int ApplyTwoQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, Gates kind,
                                size_t position, size_t position2) override;
  int ApplyTwoQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, Gates kind,
                               size_t position, size_t position2) override;

  // A phase controlled on several qubits as one operator on the span of positions they
  // cover (controlled_phase.cpp).
  bool ApplyControlledPhase(const std::vector<size_t>& positions, double angle) override;
  bool TakesControlledPhase() const override { return true; }

  // A gate on two or three qubits as one matrix: the qubits brought next to each other,
  // merged, changed and split again (three_site_update.cpp).
  bool ApplyBlockMatrixDouble(const std::complex<double>* data, std::span<const size_t> positions) override;
  bool ApplyBlockMatrixFloat(const std::complex<float>* data, std::span<const size_t> positions) override;

  // Backups (backups.cpp).
  bool HasBackup() override;
  void CreateBackup() override;
  void RestoreBackup() override;
  void DiscardBackup() override;

  // Qubit order (qubit_order.cpp).
  void RestoreQubitOrder() override;
  // Measurements and every readout but the whole statevector take any chain order.
  void SettleQubitOrder() override;
  size_t GetQubitPosition(size_t qubit) override;
  void ReorderQubits(const std::vector<size_t>& order) override;
  void ExpectMeetings(const std::vector<std::pair<size_t, size_t>>& pairs) override;
  std::vector<size_t> GetQubitIndexVector() override;
  double GetDiscardedWeight() override { return state_.discarded_weight; }
  void RequireFiniteState() override;
  void RemapQubits(const std::vector<size_t>& order) override;

  // Measurement and classical bits (measurement.cpp).
  void ResetQubit(size_t position) override;
  void Measurequbits(std::vector<size_t> qubits, std::vector<size_t> clbits) override;
  int MeasureQubit(size_t position, size_t endPosition) override;
  std::string GetClassicalRegisterText() override;
  long GetClbit(size_t index) override;
  void SetClbit(size_t index, long value) override;
  std::string GetClbitsText() override;

  // Terminal measurements drawn from the backup (backup_sampling.cpp).
  bool CanSampleFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) override;
  void SampleFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits, uint64_t shots,
                        const std::function<void(const std::string&)>& take) override;
  bool CanMeasureFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) override;
  std::string MeasureFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) override;

  // State read-out (state_readout.cpp).
  std::vector<std::complex<double>> GetStatevector() override;
  std::vector<std::complex<double>> GetQubitsStatevector(const std::vector<size_t>& qubits) override;
  std::complex<double> GetAmplitude(const std::string& bits) override;

  // Outcome probabilities and reduced density matrices (marginals.cpp).
  void GetProbabilities(const std::vector<size_t>& qubits, std::vector<double>& out) override;
  void GetDensityMatrix(const std::vector<size_t>& qubits,
                        std::vector<std::vector<std::complex<double>>>& out) override;

  // Pauli expectation values (pauli_expectation.cpp).
  std::complex<double> GetPauliExpectationValue(const std::vector<size_t>& qubits, const std::string& pauli) override;

  // Installing a whole state (state_import.cpp).
  void SetStatevector(size_t n, const std::vector<std::complex<double>>& amplitudes) override;
  void CopyStateFromEngine(EngineClass& source) override;

  // The whole state as a snapshot block or a file section (snapshots.cpp). The readers
  // check everything before the state is replaced; on success the next InitializeState
  // keeps the restored state.
  EngineSnapshotBlock CreateSnapshot() override;
  void RestoreSnapshot(const EngineSnapshot& snapshot) override;
  void SaveSystemState(std::ofstream& out) override;
  void LoadSystemState(std::ifstream& in) override;

  // Chain operations shared by the gates, the qubit order, measurement and the queries
  // (two_site_update.cpp). Positions, not qubits.
  //
  // Exchanges the qubits at two neighbouring positions (either order) and records it in both maps.
  void SwapNeighbours(size_t a, size_t b);
  // Brings the two sites next to each other (recorded), then exchanges them without recording
  // that last exchange in the maps.
  void BringTogetherAndSwap(size_t a, size_t b);
  // Brings the sites together as BringTogetherAndSwap does, then merges and splits them again,
  // which truncates and renormalises their bond.
  void RecanonicalizePair(size_t a, size_t b);
  // Re-splits pairs from start towards last and, unless measurement is sequential, from start
  // towards 0, each sweep stopping at the first bond of one value.
  void CanonicalizeRange(size_t start, size_t last);
  // After a split cut at the cap, re-splits the whole chain, left to right and back, so
  // that the bonds are the Schmidt values of the (normalised) state again; does nothing
  // otherwise. Runs never call it: measurements, shots and readouts read the chain as cut.
  void RestoreCanonicalForm();
  // Divides the outer bond weights out of the two sites just written by a split.
  void DetachOuterBonds(size_t left, size_t right);

  // The positions from the smallest to the largest listed one contracted into one tensor of
  // 2^(d-c+1) components (first position the most significant bit), with the outer bonds
  // multiplied in; the engine is only read (state_readout.cpp).
  QubitTensor<T> ContractRange(const std::vector<size_t>& positions) const;
  // The same block as one stacked matrix, the form the state queries read (state_readout.cpp).
  StackedBlock<T> ContractBlock(size_t first, size_t last) const;
  // Weight of an outcome (0 unless given) at a position: squared norm of L(p-1) A[outcome] L(p).
  T GetSiteProbabilityWeight(size_t position, size_t component = 0) const;

  // Read access for the state-file section, the queries and tests.
  const MpsState<T>& State() const { return state_; }
  const MpsState<T>& BackupState() const {
    static const MpsState<T> kNoBackup;
    return backup_ ? *backup_ : kNoBackup;
  }
  size_t MaxBondDimension() const { return maxBondDimension; }
  const EngineSettings& Settings() const { return settings_; }

 private:
  template <class Data>
  int ApplyOneQubitMatrix(const Data* data, size_t rows, size_t cols, size_t position);
  template <class Data>
  int ApplyTwoQubitMatrix(const Data* data, size_t rows, size_t cols, Gates kind, size_t position,
                          size_t position2);
  // Moves one of the qubits at two positions next to the other (the one whose move leaves
  // fewer qubits out of order); returns the lower position of the pair and whether the
  // first argument's qubit ended there.
  struct AdjacentPair {
    size_t left;
    bool first_on_left;
  };
  AdjacentPair BringTogether(size_t position, size_t position2);
  // Brings the qubits at three distinct positions next to each other, the middle one staying
  // where it is; returns the leftmost of the three positions they then hold
  // (three_site_update.cpp).
  size_t BringThreeTogether(std::span<const size_t> positions);
  // The pair's change for a two-qubit kind, the qubits at position and position2 (the
  // kind's first and second) brought together first (two_qubit_gates.cpp).
  void ApplyPairKernel(PairKernel kernel, const Matrix& gate, size_t position, size_t position2);
  template <class Data>
  bool ApplyBlockMatrix(const Data* data, std::span<const size_t> positions);
  // Merges left and left + 1 with their outer bonds, lets change (if any) act on the pair,
  // splits it, and installs the new sites and bond only once the split has succeeded.
  void UpdatePair(size_t left, const std::function<void(QubitTensor<T>&)>& change);
  // Merges left, left + 1 and left + 2 with their outer bonds into one tensor of eight
  // components (4 sL + 2 sM + sR), lets change act on it, and splits it again left to
  // right, each cut as a pair's split cuts; installs the new sites and bonds only once both
  // splits have succeeded (three_site_update.cpp).
  void UpdateTriple(size_t left, const std::function<void(QubitTensor<T>&)>& change);
  // Swaps the three new sites and the two bonds between them into the state at left,
  // keeping its byte count (three_site_update.cpp).
  void InstallTriple(size_t left, const std::array<QubitTensor<T>*, 3>& made, BondValues<T>& leftBond,
                     BondValues<T>& rightBond);
  // The sites at left (its left bond multiplied in) and left + 1 merged with the bond
  // between them into the pair scratch, which is returned (two_site_update.cpp).
  QubitTensor<T>& MergeIntoPairScratch(size_t left);
  // scratch, given site's cap and thread counts, for a split to write a new site into.
  static QubitTensor<T>& ScratchLike(QubitTensor<T>& scratch, const QubitTensor<T>& site);
  void ReleaseLargeScratch();
  // numQubits sites of |0>, with trivial bonds, built in zero's storage.
  void BuildZeroStateIn(MpsState<T>& zero, size_t maxBondDimension) const;
  SplitRouting<T> Routing();
  // One past the last chain position of the listed qubits: how far a walk drawing them goes
  // (backup_sampling.cpp).
  static size_t WalkDepth(const MpsState<T>& chain, const std::vector<size_t>& qubits);
  // Whether one walk along the chain draws measurements of its first k positions exactly as
  // the engine's measurement would (backup_sampling.cpp).
  bool CanWalk(const MpsState<T>& chain, size_t k) const;
  // Steps of ApplyControlledPhase (controlled_phase.cpp): the span lo..hi with its bonds
  // multiplied in, the flag on the inner bonds and every site but the last orthonormal on
  // the left; the span split right to left into sites and newBonds (the cuts' sum
  // reported); the split span put in place of the state's.
  std::vector<QubitTensor<T>> FlaggedSpan(size_t lo, size_t hi, const std::vector<char>& listed,
                                          std::complex<T> gamma) const;
  SplitOutcome SplitSpan(size_t lo, std::vector<QubitTensor<T>>& sites, std::vector<BondValues<T>>& newBonds);
  void StoreSpan(size_t lo, size_t hi, std::vector<QubitTensor<T>>& sites, std::vector<BondValues<T>>& newBonds);
  // One chunk of SampleFromBackup: count shots' outcomes of the source's positions first..k-1,
  // shot s's outcome at position l in outcomes[s k + l]; order is the walk's scratch.
  void DrawOutcomes(const MpsState<T>& source, size_t first, size_t k, size_t count, std::vector<char>& outcomes,
                    std::vector<uint32_t>& order);
  // Whether DrawBasisState serves the chain: a walk over every position, unguided, ending in
  // a site of one column.
  bool CanDrawBasisState(const MpsState<T>& chain) const;
  // What measuring every position of a chain gives: the outcome at each position and the
  // phase of the chain's amplitude there.
  struct DrawnBasisState {
    std::vector<int> outcomes;
    std::complex<T> phase;
  };
  DrawnBasisState DrawBasisState(const MpsState<T>& chain);
  // Puts that basis state, times the phase, in place of the state, in the chain's qubit order;
  // chain may be the state itself.
  void InstallBasisState(const MpsState<T>& chain, const DrawnBasisState& drawn);
  void RequirePosition(size_t position) const;
  void RebuildQubitSequence();
  // The positions of a query's qubits, in list order; RunTimeError "Invalid qubit list." for an
  // empty list, a qubit out of range or a repeated qubit (state_readout.cpp).
  std::vector<size_t> ListedPositions(const std::vector<size_t>& qubits) const;
  // <psi|psi> of the backup, worked out once per backup (state_readout.cpp).
  double BackupSquaredNorm() const;
  // Peak bytes ContractBlock holds for the block first..last; std::bad_alloc for a block of 63
  // positions or more, or when the count overflows (state_readout.cpp).
  size_t ContractionBytes(size_t first, size_t last) const;
  // The marginal of listed positions that leave gaps, by transfer matrices carried along the
  // block with the unlisted positions traced out: the 2^k outcome probabilities (diagonalOnly)
  // or the 4^k density-matrix entries, row by row, bit t of an outcome the t-th listed one
  // (marginals.cpp).
  std::vector<std::complex<double>> TracedMarginal(const std::vector<size_t>& positions, bool diagonalOnly) const;
  // Peak bytes of TracedMarginal; std::bad_alloc when the count overflows (marginals.cpp).
  size_t TracedMarginalBytes(const std::vector<size_t>& positions, bool diagonalOnly) const;

  EngineSettings settings_;
  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  bool backupAvailable = false;
  size_t numQubits;
  size_t numClbits;
  T globalPhase;
  std::random_device randomDevice{"default"};
  // NOLINTEND(readability-identifier-naming)
  // Seeded from randomDevice when the engine is made; each engine (each shot worker) has its own.
  std::mt19937 random_generator_;
  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  std::uniform_real_distribution<T> uniformDistribution{T(0), T(1)};
  std::vector<long> classicalBits;
  size_t maxBondDimension = kDefaultBondCap;
  bool statePreloaded = false;
  bool sequentialMeasure = false;
  // NOLINTEND(readability-identifier-naming)
  // Made on the first GPU split; a copy makes its own.
  std::unique_ptr<GpuDecompositionContext<T>> gpu_decomposition_ = std::make_unique<GpuDecompositionContext<T>>();
  MpsState<T> state_;
  // The pairs of qubits two-qubit gates have joined since the state was reset, which
  // decide which qubit of a distant gate moves (two_site_update.cpp).
  QubitPartners partners_;
  // One trivial bond per qubit beside the bonds; only the memory text counts it.
  std::vector<BondValues<T>> auxiliaryBonds;  // NOLINT(readability-identifier-naming)
  // UpdatePair's working copies of the left site and of the merged pair, and the sites its
  // last split replaced (where the next split writes its new sites), kept between updates
  // only while small: a few-qubit program's splits then allocate almost nothing. They hold
  // nothing of the state once an update returns.
  QubitTensor<T> left_site_scratch_{kDefaultBondCap, 1, 1};
  QubitTensor<T> pair_scratch_{kDefaultBondCap, 1, 1};
  QubitTensor<T> new_left_scratch_{kDefaultBondCap, 1, 1};
  QubitTensor<T> new_right_scratch_{kDefaultBondCap, 1, 1};
  // UpdateTriple's merged three sites and the middle site its split replaced, kept alike.
  QubitTensor<T> triple_scratch_{kDefaultBondCap, 1, 1};
  QubitTensor<T> new_middle_scratch_{kDefaultBondCap, 1, 1};
  // UpdateTriple's stacked three sites and the factors of its left cut, kept alike.
  Matrix triple_theta_scratch_;
  TruncatedFactors<T> triple_cut_scratch_;
  // Measurequbits' plan, refilled at every call.
  std::vector<MeasurementStep> measurement_steps_;
  // The state the last reset replaced, whose storage the next reset's zero state takes.
  MpsState<T> reset_scratch_;
  // The bond a split replaced, whose storage the next split's values take.
  BondValues<T> new_bond_scratch_;
  // Never changed in place, so shot workers' engines share it with the run's.
  std::shared_ptr<const MpsState<T>> backup_;
  // The backup whose squared norm was last worked out, and that norm.
  mutable std::pair<std::shared_ptr<const MpsState<T>>, double> backup_norm_;
};

extern template class CpuCoreEngine<float>;
extern template class CpuCoreEngine<double>;

}  // namespace zentrix
