// The GPU engine's state and its life: construction on the run's device, the
// start state of a shot, resets, the qubit maps, the scratch copy, destruction.
#include "engine/cuda/cu_core_engine.hpp"

#include <chrono>
#include <cmath>
#include <numeric>

#include "cuda/cuda_device.hpp"
#include "engine/qubit_maps.hpp"
#include "engine/random_seeding.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/numeric_utilities.hpp"
#include "gates/matrix_entries.hpp"

namespace zentrix {

namespace {

// A negative gpu_device setting selects device 0, and any other value is used as the device
// ordinal as it stands. For example, -1 gives 0 and 2 gives 2.
int RunDevice(const EngineSettings& settings) {
  return settings.gpu_device < 0 ? 0 : static_cast<int>(settings.gpu_device);
}

// The device is made current while the context is built, so that its resources belong to that
// device. The guard gives the thread its previous device back on return.
template <class T>
std::unique_ptr<CuContext<T>> ContextOn(int device) {
  const ScopedCudaDevice current(device);
  return std::make_unique<CuContext<T>>();
}

// A bond of one value, 1, is what separates the sites of a product state.
template <class T>
std::unique_ptr<CuRealVector<T>> TrivialBond() {
  auto bond = std::make_unique<CuRealVector<T>>();
  bond->Append(T(1));
  return bond;
}

}  // namespace

// device_ is initialised from settings_, so it relies on settings_ being declared first. The
// engine starts with no sites; InitializeState or ResetToZeroState builds them.
template <class T>
CuCoreEngine<T>::CuCoreEngine(size_t numQubits, size_t numClbits, double globalPhase, const RunSettings& runSettings)
    : settings_(EngineSettings::FromRunSettings(runSettings)),
      device_(RunDevice(settings_)),
      NumQubits(numQubits),
      NumClbits(numClbits),
      GlobalPhase(globalPhase),
      random_generator_(SeededGenerator(RandomDevice)),
      ClassicalBits(numClbits, 0),
      ThreadCountA(settings_.threadCountA),
      ThreadCountB(settings_.threadCountB),
      Context(ContextOn<T>(device_)) {
  // These counts are static members of the tensor class. The last engine of this precision to be
  // made sets them for every engine of that precision in the process.
  Site::ThreadCountA.store(ThreadCountA);
  Site::ThreadCountB.store(ThreadCountB);
}

// The copy gets a freshly seeded generator, so its draws differ from the source's. It also gets
// its own context on the same device and copies of the sites and bonds made with that context. The
// backup, the spare bond and the run flags are not taken over.
template <class T>
CuCoreEngine<T>::CuCoreEngine(const CuCoreEngine& source)
    : EngineClass(),
      settings_(source.settings_),
      device_(source.device_),
      NumQubits(source.NumQubits),
      NumClbits(source.NumClbits),
      GlobalPhase(source.GlobalPhase),
      random_generator_(SeededGenerator(RandomDevice)),
      UniformDistribution(source.UniformDistribution),
      StartTime(source.StartTime),
      GatesEnabled(source.GatesEnabled),
      ClassicalBits(source.ClassicalBits),
      // Kept, so that exchanges on the copy truncate no more than on the source.
      MaxBondDimension(source.MaxBondDimension),
      ThreadCountA(source.ThreadCountA),
      ThreadCountB(source.ThreadCountB),
      Context(ContextOn<T>(device_)),
      QubitIndexVector(source.QubitIndexVector),
      QubitSequenceVector(source.QubitSequenceVector) {
  canonical_form_lost_ = source.canonical_form_lost_;
  discarded_weight_ = source.discarded_weight_;
  guideStrings = source.guideStrings;
  // The device copies below need the run's device to be current.
  const ScopedCudaDevice current(device_);
  try {
    for (const auto& site : source.Sites) Sites.push_back(std::make_unique<Site>(*site, Context.get()));
    for (const auto& bond : source.Bonds) Bonds.push_back(std::make_unique<Bond>(*bond));
  } catch (...) {
    // A throwing constructor runs no destructor, so whatever was already copied and the new
    // context are released here before rethrowing.
    ReleaseAll();
    throw;
  }
}

template <class T>
CuCoreEngine<T>::~CuCoreEngine() {
  try {
    const ScopedCudaDevice current(device_);
    // Everything, the backup included, is released with the run's device current.
    ReleaseAll();
  } catch (...) {
    // The device could not be selected: release on the current one rather than leak.
    ReleaseAll();
  }
}

// The context is reset last because the sites and bonds were made with it.
template <class T>
void CuCoreEngine<T>::ReleaseAll() noexcept {
  Sites.clear();
  Bonds.clear();
  spare_bond_.reset();
  BackupSites.clear();
  BackupBonds.clear();
  Context.reset();
}

template <class T>
std::string CuCoreEngine<T>::GetEngineName() {
  return "CuCoreEngine";
}

template <class T>
void CuCoreEngine<T>::ReservedHookA(const std::string&) {}

template <class T>
void CuCoreEngine<T>::ReservedHookB() {}

template <class T>
void CuCoreEngine<T>::ReservedHookC() {}

// Each call resets the per-run state and then picks the start state in this order: a loaded state
// is used once, a present backup is left for the caller to restore, and otherwise the zero state
// is built. The phase comes from the argument, not from GlobalPhase.
template <class T>
void CuCoreEngine<T>::InitializeState(size_t maxBondDimension, bool runFlag, bool asyncRunFlag, double globalPhase) {
  const ScopedCudaDevice current(device_);
  AsyncRunFlag = asyncRunFlag;
  std::fill(ClassicalBits.begin(), ClassicalBits.end(), 0);
  // StartTime is measured in nanoseconds since the system clock's epoch.
  StartTime =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  MaxBondDimension = maxBondDimension;
  RunFlag = runFlag;
  GatesEnabled = true;
  UniformDistribution = std::uniform_real_distribution<T>(T(0), T(1));
  if (StateLoaded) {
    // A loaded or imported state is the start state once, as in the CPU engine.
    StateLoaded = false;
    return;
  }
  // Later shots of a run restore the backup themselves.
  if (BackupFlag) return;
  BuildZeroState(maxBondDimension);
  // With no qubits there is no site to carry the phase, so it is dropped.
  if (NumQubits == 0) return;
  // The global phase lives in the first site.
  std::complex<T> factor(1, 0);
  // A phase near 0 leaves the factor at 1; otherwise the factor is cos + i sin of the converted
  // angle.
  if (!IsApproximatelyEqual(globalPhase, 0.0)) {
    const T phase = matrix_entries::AngleIn<T>(globalPhase);
    factor = std::complex<T>(std::cos(phase), std::sin(phase));
  }
  // Both diagonal entries are equal, so both slices of site 0 are scaled by the same unit factor.
  const std::complex<T> diagonal[4] = {factor, 0, 0, factor};
  const Matrix phaseMatrix(diagonal, 2, 2, Context.get());
  Sites[0]->ApplyDiagonal(phaseMatrix);
}

template <class T>
void CuCoreEngine<T>::BuildZeroState(size_t maxBond) {
  // Built aside so that a failed allocation leaves the present state in place.
  std::vector<std::unique_ptr<Site>> sites;
  std::vector<std::unique_ptr<Bond>> bonds;
  for (size_t i = 0; i < NumQubits; ++i) {
    sites.push_back(std::make_unique<Site>(maxBond, Context.get()));
    bonds.push_back(TrivialBond<T>());
  }
  Sites = std::move(sites);
  Bonds = std::move(bonds);
  // The maps start as the identity; for example, 3 qubits give index {0,1,2} and sequence {0,1,2}.
  QubitIndexVector.resize(NumQubits);
  std::iota(QubitIndexVector.begin(), QubitIndexVector.end(), size_t{0});
  QubitSequenceVector = QubitIndexVector;
  canonical_form_lost_ = false;
  discarded_weight_ = 0;
}

template <class T>
size_t CuCoreEngine<T>::GetNumQubits() {
  return NumQubits;
}

template <class T>
size_t CuCoreEngine<T>::GetNumClbits() {
  return NumClbits;
}

template <class T>
void CuCoreEngine<T>::SetNumClbits(size_t n) {
  // Growing keeps the bits already held and adds zeros; shrinking drops the highest ones.
  ClassicalBits.resize(n, 0);
  NumClbits = n;
}

template <class T>
void CuCoreEngine<T>::ResetToZeroState(size_t maxBondDimension) {
  const ScopedCudaDevice current(device_);
  BuildZeroState(maxBondDimension);
}

// Only the live tensors go. The backup and the context stay, and the maps return to the identity,
// while discarded_weight_ is kept.
template <class T>
void CuCoreEngine<T>::ReleaseTensors() {
  const ScopedCudaDevice current(device_);
  Sites.clear();
  Bonds.clear();
  canonical_form_lost_ = false;
  QubitIndexVector.resize(NumQubits);
  std::iota(QubitIndexVector.begin(), QubitIndexVector.end(), size_t{0});
  QubitSequenceVector = QubitIndexVector;
}

template <class T>
void CuCoreEngine<T>::SetSequentialMeasureFlag(bool sequential) {
  SequentialMeasure = sequential;
}

template <class T>
void CuCoreEngine<T>::ReorderQubits(const std::vector<size_t>&) {}

template <class T>
std::vector<size_t> CuCoreEngine<T>::GetQubitIndexVector() {
  return QubitIndexVector;
}

// Both maps are rewritten together from the order.
template <class T>
void CuCoreEngine<T>::RemapQubits(const std::vector<size_t>& order) {
  RemapQubitMaps(order, QubitIndexVector, QubitSequenceVector);
}

template <class T>
void CuCoreEngine<T>::ApplyPendingLayout() {
  RemapQubits(QubitRemapVector);
  // Clearing the layout keeps a second call from applying it again.
  QubitRemapVector.clear();
  // Also without a layout: a remap renumbers both maps independently.
  RebuildQubitSequence();
}

template <class T>
void CuCoreEngine<T>::RequirePosition(size_t position) const {
  // Valid positions run from 0 to Sites.size() - 1, so after ReleaseTensors every position is
  // refused.
  if (position >= Sites.size()) throw RunTimeError("Invalid qubit position passed to the engine.");
}

template <class T>
void CuCoreEngine<T>::RebuildQubitSequence() {
  // The sequence map is derived from the index map, so the index map must already be final.
  RebuildSequenceFromIndex(QubitIndexVector, QubitSequenceVector);
}

// These match the extern declarations in the header, which keeps other files from instantiating
// the class themselves.
template class CuCoreEngine<float>;
template class CuCoreEngine<double>;

}  // namespace zentrix
