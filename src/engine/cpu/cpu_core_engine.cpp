/*
 * Carries the engine's lifecycle: construction and copying, text output of the qubit maps and
 * memory use, and setting up or dropping the chain. InitializeState is the entry for each shot: it
 * clears the classical bits, stores the cap, and then either keeps a state marked as preloaded
 * (once) or calls ResetToZeroState. ResetToZeroState builds the |0...0> chain through
 * BuildZeroStateIn in reset_scratch_ and swaps it in only after every allocation has succeeded.
 * The global phase is then folded into the first site, since a scalar on one site scales the whole
 * product.
 */
#include "engine/cpu/cpu_core_engine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "engine/qubit_maps.hpp"
#include "engine/engine_constants.hpp"
#include "engine/random_seeding.hpp"
#include "engine/spare_matrices.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "gates/matrix_entries.hpp"

namespace zentrix {

template <class T>
CpuCoreEngine<T>::CpuCoreEngine(size_t numQubits, size_t numClbits, double globalPhase, const RunSettings& settings)
    : settings_(EngineSettings::FromRunSettings(settings)),
      numQubits(numQubits),
      numClbits(numClbits),
      globalPhase(matrix_entries::AngleIn<T>(globalPhase)),
      random_generator_(SeededGenerator(randomDevice)),
      classicalBits(numClbits, 0) {}

// A fresh generator is seeded rather than copied, so a copy draws its own random sequence.
// backup_, partners_ and the scratch members are default-initialised, and gpu_decomposition_ gets
// a new context from its member initializer.
template <class T>
CpuCoreEngine<T>::CpuCoreEngine(const CpuCoreEngine& source)
    : EngineClass(),
      settings_(source.settings_),
      numQubits(source.numQubits),
      // Left open for copies; the source's count keeps the copy consistent with its bits.
      numClbits(source.numClbits),
      globalPhase(source.globalPhase),
      random_generator_(SeededGenerator(randomDevice)),
      uniformDistribution(source.uniformDistribution),
      classicalBits(source.classicalBits),
      state_(source.state_),
      auxiliaryBonds(source.auxiliaryBonds) {
  guideStrings = source.guideStrings;
}

template <class T>
std::string CpuCoreEngine<T>::GetEngineName() {
  return "CpuCoreEngine";
}

template <class T>
void CpuCoreEngine<T>::ReservedHookA(const std::string&) {}

template <class T>
void CpuCoreEngine<T>::ReservedHookB() {}

template <class T>
void CpuCoreEngine<T>::ReservedHookC() {}

template <class T>
void CpuCoreEngine<T>::PrintQubitMaps(const std::string& prefix) {
  std::string text = prefix;
  // One extra blank after every tenth entry, counted over the three lists together.
  size_t sinceBlank = 0;
  // asSigned prints the value as int64_t, so a size_t of all ones shows as -1 instead of a
  // twenty-digit number.
  auto appendList = [&](const char* title, const std::vector<size_t>& values, const char* separator, bool asSigned) {
    text += title;
    text += "[";
    for (size_t value : values) {
      text += asSigned ? std::to_string(static_cast<int64_t>(value)) : std::to_string(value);
      text += separator;
      // sinceBlank is shared by all three calls. With four qubits the lists hold 4 + 4 + 4
      // entries, so the single blank comes after the second entry of the remap list.
      if (++sinceBlank == 10) {
        text += ' ';
        sinceBlank = 0;
      }
    }
    text += "]";
  };
  appendList("Qubit Index:", state_.QubitIndexVector, ",  ", false);
  appendList("Qubit Sequence:", state_.QubitSequenceVector, ",   ", false);
  appendList("Qubit Remap Vector:", QubitRemapVector, ",   ", true);
  // The text is always built but is printed only when the run is not quiet and is synchronous.
  if (!settings_.quiet && settings_.synchronous) PrintToUser(text);
}

template <class T>
size_t CpuCoreEngine<T>::GetMemoryUsage() {
  return state_.MemoryBytes();
}

template <class T>
std::string CpuCoreEngine<T>::GetMemoryUsageText() {
  size_t core = state_.MemoryBytes();
  // The auxiliary bonds are counted here but not in GetMemoryUsage.
  for (const auto& bond : auxiliaryBonds) core += bond.size() * sizeof(T);
  const size_t backupBytes = backup_ ? backup_->MemoryBytes() : 0;
  const size_t gpu = gpu_decomposition_->ReservedBytes();
  constexpr size_t kMegabyte = 1048576;
  // Each part is rounded down to whole megabytes before the sum. For example, 1.5 MB of core with
  // no backup plus 0.9 MB of GPU gives 1 + 0 = 1.
  const size_t total = (core + backupBytes) / kMegabyte + gpu / kMegabyte;
  return "Core:" + std::to_string(core) + " Backup:" + std::to_string(backupBytes) + " GPU:" + std::to_string(gpu) +
         " Total:" + std::to_string(total) + " MB";
}

template <class T>
void CpuCoreEngine<T>::InitializeState(size_t maxBondDimension, bool, bool, double globalPhase) {
  std::fill(classicalBits.begin(), classicalBits.end(), 0);
  this->maxBondDimension = maxBondDimension;
  uniformDistribution = std::uniform_real_distribution<T>(T(0), T(1));
  // The preloaded state skips both the reset and the global phase, but the bits and the cap above
  // are still reset.
  if (statePreloaded) {
    // An installed state is kept once, so a loaded simulation can be continued.
    statePreloaded = false;
    return;
  }
  ResetToZeroState(maxBondDimension);
  ReservedHookA("Initialized");
  // Phases of magnitude up to 1e-15 count as none.
  const double magnitude = std::abs(globalPhase);
  std::complex<T> factor(1, 0);
  // For any magnitude above 1e-15, magnitude * 1e-12 is smaller, so the test reduces to magnitude
  // <= 1e-15. A phase of 1e-16 keeps factor 1. A NaN fails every comparison and so takes the exp
  // branch.
  if (!(std::max(magnitude * 1e-12, 1e-15) >= magnitude)) {
    factor = std::exp(std::complex<T>(0, matrix_entries::AngleIn<T>(globalPhase)));
  }
  // A chain with no qubits has no site to take the factor.
  if (numQubits > 0 && factor != std::complex<T>(1, 0)) {
    for (Matrix& component : state_.tensors[0].components) component *= factor;
  }
}

template <class T>
void CpuCoreEngine<T>::SetRunSettings(size_t maxBondDimension, bool, bool) {
  this->maxBondDimension = maxBondDimension;
}

template <class T>
void CpuCoreEngine<T>::InstallState(MpsState<T> installed) {
  state_ = std::move(installed);
  // The partner record is sized by the installed state's index map, not by numQubits.
  partners_.Reset(state_.QubitIndexVector.size());
  // Its splits are not known here.
  state_.canonical_form_lost = true;
}

template <class T>
size_t CpuCoreEngine<T>::GetNumQubits() {
  return numQubits;
}

template <class T>
size_t CpuCoreEngine<T>::GetNumClbits() {
  return numClbits;
}

template <class T>
void CpuCoreEngine<T>::SetNumClbits(size_t n) {
  // resize keeps the existing bits and adds zeros for new ones; shrinking drops the high ones.
  classicalBits.resize(n, 0);
  numClbits = n;
}

template <class T>
void CpuCoreEngine<T>::BuildZeroStateIn(MpsState<T>& zero, size_t maxBondDimension) const {
  // resize keeps the sites already present, so their matrices' storage is reused when the fields
  // are overwritten below.
  zero.tensors.resize(numQubits, QubitTensor<T>(maxBondDimension, settings_.threadCountA, settings_.threadCountB));
  zero.bonds.resize(numQubits);
  for (size_t q = 0; q < numQubits; ++q) {
    QubitTensor<T>& site = zero.tensors[q];
    site.maxBondDimension = maxBondDimension;
    site.threadCountA = settings_.threadCountA;
    site.threadCountB = settings_.threadCountB;
    site.components.resize(2);
    SpareMatrices<T>::Resize(site.components[0], 1, 1);
    SpareMatrices<T>::Resize(site.components[1], 1, 1);
    site.components[0] = EngineConstants<T>::UnitComponent();
    site.components[1] = EngineConstants<T>::ZeroComponent();
    // One bond per qubit, the last lying past the chain's end, each holding the single value 1
    // that IsTrivialBond recognises.
    zero.bonds[q].assign(1, T(1));
  }
  zero.QubitIndexVector.resize(numQubits);
  std::iota(zero.QubitIndexVector.begin(), zero.QubitIndexVector.end(), size_t{0});
  zero.QubitSequenceVector = zero.QubitIndexVector;
  zero.canonical_form_lost = false;
  zero.discarded_weight = 0;
  zero.ForgetMemoryBytes();
}

template <class T>
void CpuCoreEngine<T>::ResetToZeroState(size_t maxBondDimension) {
  // Built aside, in the storage an earlier state left, so that a failed allocation leaves
  // the old state in place and a shot's reset allocates nothing once its shapes are known.
  MpsState<T>& zero = reset_scratch_;
  std::vector<BondValues<T>> trivialBonds;
  // When numQubits trivial bonds are already in place, nothing is allocated for them again.
  const bool trivialAlready =
      auxiliaryBonds.size() == numQubits &&
      std::all_of(auxiliaryBonds.begin(), auxiliaryBonds.end(), [](const BondValues<T>& b) { return IsTrivialBond(b); });
  try {
    BuildZeroStateIn(zero, maxBondDimension);
    if (!trivialAlready) trivialBonds.assign(numQubits, BondValues<T>{T(1)});
  } catch (...) {
    // A state too large for memory must not stay half built in the scratch.
    reset_scratch_ = MpsState<T>();
    throw;
  }
  // After the swap, zero (that is, reset_scratch_) holds the replaced state.
  std::swap(state_, zero);
  if (!trivialAlready) auxiliaryBonds = std::move(trivialBonds);
  partners_.Reset(numQubits);
  // The replaced state's storage waits for the next reset only while small.
  constexpr size_t kKeptStateBytes = size_t{1} << 16;
  // Only a replaced state of at most 64 KiB is kept for reuse; a larger one is freed at once.
  if (zero.CountMemoryBytes() > kKeptStateBytes) zero = MpsState<T>();
}

// Drops the tensors, bonds and scratch state but resets the maps to the identity over numQubits.
template <class T>
void CpuCoreEngine<T>::ReleaseTensors() {
  reset_scratch_ = MpsState<T>();
  state_.tensors.clear();
  state_.bonds.clear();
  state_.ForgetMemoryBytes();
  auxiliaryBonds.clear();
  state_.QubitIndexVector.resize(numQubits);
  std::iota(state_.QubitIndexVector.begin(), state_.QubitIndexVector.end(), size_t{0});
  state_.QubitSequenceVector = state_.QubitIndexVector;
}

template <class T>
void CpuCoreEngine<T>::SetSequentialMeasureFlag(bool sequential) {
  sequentialMeasure = sequential;
}

template <class T>
SplitRouting<T> CpuCoreEngine<T>::Routing() {
  return SplitRouting<T>{settings_.GpuDecompositionAllowed(), settings_.jacobi_always, gpu_decomposition_.get(),
                         settings_.gpu_device};
}

template <class T>
void CpuCoreEngine<T>::RequirePosition(size_t position) const {
  // The check uses the number of tensors, so after ReleaseTensors every position is rejected.
  if (position >= state_.tensors.size()) throw RunTimeError("Invalid qubit position passed to the engine.");
}

template <class T>
void CpuCoreEngine<T>::RebuildQubitSequence() {
  RebuildSequenceFromIndex(state_.QubitIndexVector, state_.QubitSequenceVector);
}

template class CpuCoreEngine<float>;
template class CpuCoreEngine<double>;

}  // namespace zentrix
