#include "engine/cpu/cpu_core_engine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "engine/qubit_maps.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

// 256 bits of seed from the device, so engines made at the same moment (shot
// workers) draw independent sequences.
std::mt19937 SeededGenerator(std::random_device& device) {
  std::array<std::random_device::result_type, 8> seed;
  for (auto& value : seed) value = device();
  std::seed_seq sequence(seed.begin(), seed.end());
  return std::mt19937(sequence);
}

}  // namespace

template <class T>
CpuCoreEngine<T>::CpuCoreEngine(size_t numQubits, size_t numClbits, double globalPhase, const RunSettings& settings)
    : settings(EngineSettings::FromRunSettings(settings)),
      numQubits(numQubits),
      numClbits(numClbits),
      globalPhase(static_cast<T>(globalPhase)),
      randomGenerator(SeededGenerator(randomDevice)),
      classicalBits(numClbits, 0) {}

template <class T>
CpuCoreEngine<T>::CpuCoreEngine(const CpuCoreEngine& source)
    : EngineClass(),
      settings(source.settings),
      numQubits(source.numQubits),
      // Left open for copies; the source's count keeps the copy consistent with its bits.
      numClbits(source.numClbits),
      globalPhase(source.globalPhase),
      randomGenerator(SeededGenerator(randomDevice)),
      uniformDistribution(source.uniformDistribution),
      classicalBits(source.classicalBits),
      state(source.state),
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
  auto appendList = [&](const char* title, const std::vector<size_t>& values, const char* separator, bool asSigned) {
    text += title;
    text += "[";
    for (size_t value : values) {
      text += asSigned ? std::to_string(static_cast<int64_t>(value)) : std::to_string(value);
      text += separator;
      if (++sinceBlank == 10) {
        text += ' ';
        sinceBlank = 0;
      }
    }
    text += "]";
  };
  appendList("Qubit Index:", state.QubitIndexVector, ",  ", false);
  appendList("Qubit Sequence:", state.QubitSequenceVector, ",   ", false);
  appendList("Qubit Remap Vector:", QubitRemapVector, ",   ", true);
  if (!settings.quiet && settings.synchronous) PrintToUser(text);
}

template <class T>
size_t CpuCoreEngine<T>::GetMemoryUsage() {
  return state.MemoryBytes();
}

template <class T>
std::string CpuCoreEngine<T>::GetMemoryUsageText() {
  size_t core = state.MemoryBytes();
  for (const auto& bond : auxiliaryBonds) core += bond.size() * sizeof(T);
  const size_t backupBytes = backup ? backup->MemoryBytes() : 0;
  const size_t gpu = gpuDecomposition->ReservedBytes();
  constexpr size_t kMegabyte = 1048576;
  const size_t total = (core + backupBytes) / kMegabyte + gpu / kMegabyte;
  return "Core:" + std::to_string(core) + " Backup:" + std::to_string(backupBytes) + " GPU:" + std::to_string(gpu) +
         " Total:" + std::to_string(total) + " MB";
}

template <class T>
void CpuCoreEngine<T>::InitializeState(size_t maxBondDimension, bool, bool, double globalPhase) {
  std::fill(classicalBits.begin(), classicalBits.end(), 0);
  this->maxBondDimension = maxBondDimension;
  uniformDistribution = std::uniform_real_distribution<T>(T(0), T(1));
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
  if (!(std::max(magnitude * 1e-12, 1e-15) >= magnitude)) {
    factor = std::exp(std::complex<T>(0, static_cast<T>(globalPhase)));
  }
  if (numQubits > 0) {
    Matrix phase = Matrix::Zero(2, 2);
    phase(0, 0) = factor;
    phase(1, 1) = factor;
    state.tensors[0].ApplyDiagonal(phase);
  }
}

template <class T>
void CpuCoreEngine<T>::SetRunSettings(size_t maxBondDimension, bool, bool) {
  this->maxBondDimension = maxBondDimension;
}

template <class T>
void CpuCoreEngine<T>::InstallState(MpsState<T> installed) {
  state = std::move(installed);
  partners.Reset(state.QubitIndexVector.size());
  // Its splits are not known here.
  state.canonicalFormLost = true;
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
  classicalBits.resize(n, 0);
  numClbits = n;
}

template <class T>
void CpuCoreEngine<T>::ResetToZeroState(size_t maxBondDimension) {
  // Built aside so that a failed allocation leaves the old state in place.
  MpsState<T> zero;
  zero.tensors.reserve(numQubits);
  zero.bonds.reserve(numQubits);
  for (size_t q = 0; q < numQubits; ++q) {
    zero.tensors.push_back(QubitTensor<T>::ZeroState(maxBondDimension, settings.threadCountA, settings.threadCountB));
    zero.bonds.push_back(BondValues<T>{T(1)});
  }
  zero.QubitIndexVector.resize(numQubits);
  std::iota(zero.QubitIndexVector.begin(), zero.QubitIndexVector.end(), size_t{0});
  zero.QubitSequenceVector = zero.QubitIndexVector;
  std::vector<BondValues<T>> trivialBonds(numQubits, BondValues<T>{T(1)});
  state = std::move(zero);
  auxiliaryBonds = std::move(trivialBonds);
  partners.Reset(numQubits);
}

template <class T>
void CpuCoreEngine<T>::ReleaseTensors() {
  state.tensors.clear();
  state.bonds.clear();
  state.ForgetMemoryBytes();
  auxiliaryBonds.clear();
  state.QubitIndexVector.resize(numQubits);
  std::iota(state.QubitIndexVector.begin(), state.QubitIndexVector.end(), size_t{0});
  state.QubitSequenceVector = state.QubitIndexVector;
}

template <class T>
void CpuCoreEngine<T>::SetSequentialMeasureFlag(bool sequential) {
  sequentialMeasure = sequential;
}

template <class T>
SplitRouting<T> CpuCoreEngine<T>::Routing() {
  return SplitRouting<T>{settings.GpuDecompositionAllowed(), settings.jacobiAlways, gpuDecomposition.get(),
                         settings.gpuDevice};
}

template <class T>
void CpuCoreEngine<T>::RequirePosition(size_t position) const {
  if (position >= state.tensors.size()) throw RunTimeError("Invalid qubit position passed to the engine.");
}

template <class T>
void CpuCoreEngine<T>::RebuildQubitSequence() {
  RebuildSequenceFromIndex(state.QubitIndexVector, state.QubitSequenceVector);
}

template class CpuCoreEngine<float>;
template class CpuCoreEngine<double>;

}  // namespace zentrix
