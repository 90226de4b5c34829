// Terminal measurements drawn from the backup. Measurequbits measures the
// listed positions in chain order; measuring positions 0..k-1, each collapse
// leaves a bond of one value behind it, so all that the next measurement sees
// of the measured part is one row vector. A shot therefore walks the chain
// carrying that row, at O(chi^2) per position, instead of restoring the state
// and re-splitting every pair. The walk repeats the engine's own arithmetic
// (local weights, projector scale, the split's renormalisation of the one-value
// bond), so each shot's outcome has the distribution the measurement itself
// would give. Qubits measured at later positions are drawn by a walk from the
// first to the last of them: it starts from the bond before the first, as a
// readout of them reads it, and positions between them that no measurement
// lists are drawn too and dropped. Shots
// that agree on their first outcomes share the walk up to there. A walk over
// every position also follows the phase of the amplitude it reaches, so a
// measurement of every qubit (of the state, or of the backup for a run's last
// shot) puts the measured basis state in place at once.
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/qubit_maps.hpp"
#include "engine/probability_weights.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// Shots are drawn in chunks of at most this many outcome bytes and this many shots.
constexpr size_t kOutcomeBytesPerChunk = size_t{1} << 24;
constexpr uint64_t kShotsPerChunk = uint64_t{1} << 20;

template <class T>
using RowVector = Eigen::Matrix<std::complex<T>, 1, Eigen::Dynamic>;

// Columns scaled by a bond's values; a trivial bond is skipped, as the engine does.
template <class T>
void MultiplyColumnsByBond(RowVector<T>& row, const BondValues<T>& bond) {
  if (IsTrivialBond(bond)) return;
  row = row * BondVector(bond).asDiagonal();
}

// The engine's site at one position as the walk sees it: its two components
// with the left bond and everything measured before multiplied in, and the
// right bond multiplied in when the position is not the last.
template <class T>
struct WeightedSite {
  RowVector<T> component[2];
};

template <class T>
WeightedSite<T> Weigh(const RowVector<T>& left, const QubitTensor<T>& site, const BondValues<T>* rightBond) {
  WeightedSite<T> weighted;
  for (int t = 0; t < 2; ++t) {
    weighted.component[t].noalias() = left * site.components[static_cast<size_t>(t)];
    if (rightBond != nullptr) MultiplyColumnsByBond(weighted.component[t], *rightBond);
  }
  return weighted;
}

// What the walk sees at position l + 1 once position l, seen as `site` with
// `weights`, has given `outcome`.
template <class T>
WeightedSite<T> NextSite(const WeightedSite<T>& site, const T (&weights)[2], int outcome, const BondValues<T>& bond,
                         const QubitTensor<T>& next, const BondValues<T>* nextRightBond) {
  RowVector<T> left;
  if (bond.size() == 1) {
    // The state already factorises here: the measurement's sweep stops,
    // and the next site keeps its own row and this bond's value.
    left = RowVector<T>::Constant(1, std::complex<T>(bond[0]));
  } else {
    // The projected site, scaled by 1 / sqrt(p), merged with the next
    // and split again: one value N, renormalised as the split does, and
    // the next site holds the merged row divided by N.
    left = site.component[outcome] / std::sqrt(weights[outcome]);
  }
  WeightedSite<T> weighted = Weigh<T>(left, next, nextRightBond);
  if (bond.size() != 1) {
    const T norm = std::sqrt(weighted.component[0].squaredNorm() + weighted.component[1].squaredNorm());
    RequireUsableWeightTotal(norm);
    BondValues<T> kept{norm};
    RenormaliseBond(kept);
    const T scale = kept[0] / norm;
    weighted.component[0] *= scale;
    weighted.component[1] *= scale;
  }
  return weighted;
}

// One node of the walk: the shots order[first, last) have agreed on every outcome before
// `level` and see that position's site as `site`.
template <class T>
struct Walk {
  size_t level;
  size_t first;
  size_t last;
  WeightedSite<T> site;
};

// Whether the last site of a chain the walk accepts has one column: a basis state then ends there.
template <class T>
bool EndsInOneColumn(const MpsState<T>& chain) {
  const auto& last = chain.tensors.back().components;
  return last.size() == 2 && last[0].cols() == 1 && last[1].cols() == 1;
}

// The walks of shots whose first measured position, first, is not the chain's first: what
// the walk sees of the positions before it is their bond's values, as a readout sees them,
// so each shot starts from row a with weight lambda_a^2 (draw() is uniform in [0, 1)).
template <class T, class Draw>
void StartWalksAtBond(const MpsState<T>& source, size_t first, const BondValues<T>* rightBond,
                      std::vector<uint32_t>& order, std::vector<Walk<T>>& pending, Draw draw) {
  const BondValues<T>& bond = source.bonds[first - 1];
  const size_t count = order.size();
  std::vector<T> cumulative(bond.size());
  T total = T(0);
  for (size_t a = 0; a < bond.size(); ++a) cumulative[a] = total += bond[a] * bond[a];
  RequireUsableWeightTotal(total);
  std::vector<uint32_t> startOf(count);
  for (uint32_t& row : startOf) {
    const T u = draw() * total;
    row = static_cast<uint32_t>(std::min<size_t>(
        static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin()),
        bond.size() - 1));
  }
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return startOf[x] < startOf[y]; });
  for (size_t begin = 0; begin < count;) {
    const uint32_t row = startOf[order[begin]];
    size_t end = begin;
    while (end < count && startOf[order[end]] == row) ++end;
    RowVector<T> start = RowVector<T>::Zero(static_cast<Eigen::Index>(bond.size()));
    start(static_cast<Eigen::Index>(row)) = std::complex<T>(1);
    pending.push_back({first, begin, end, Weigh<T>(start, source.tensors[first], rightBond)});
    begin = end;
  }
}

}  // namespace

template <class T>
bool CpuCoreEngine<T>::CanSampleFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) {
  // Guided shots follow their own guide strings, one shot at a time.
  if (!backupAvailable || !backup_ || settings_.guide_enabled) return false;
  const size_t k = qubits.size();
  if (k == 0 || k != clbits.size() || k > numQubits || backup_->tensors.size() != numQubits ||
      backup_->QubitSequenceVector.size() != numQubits || backup_->bonds.size() + 1 < numQubits) {
    return false;
  }
  for (size_t i = 0; i < k; ++i) {
    if (qubits[i] >= numQubits || clbits[i] >= classicalBits.size()) return false;
  }
  // Each qubit once; the backup keeps the chain order the gates left.
  std::vector<char> taken(numQubits, 0);
  for (const size_t qubit : qubits) {
    if (taken[qubit]) return false;
    taken[qubit] = 1;
  }
  return CanWalk(*backup_, WalkDepth(*backup_, qubits));
}

template <class T>
size_t CpuCoreEngine<T>::WalkDepth(const MpsState<T>& chain, const std::vector<size_t>& qubits) {
  size_t depth = 0;
  for (const size_t qubit : qubits) depth = std::max(depth, chain.QubitSequenceVector[qubit] + 1);
  return depth;
}

template <class T>
bool CpuCoreEngine<T>::CanWalk(const MpsState<T>& chain, size_t k) const {
  if (k == 0 || k > numQubits || chain.tensors.size() != numQubits || chain.bonds.size() + 1 < numQubits ||
      chain.QubitIndexVector.size() != numQubits || chain.QubitSequenceVector.size() != numQubits) {
    return false;
  }
  for (size_t p = 0; p < k; ++p) {
    const auto& components = chain.tensors[p].components;
    if (components.size() != 2 || components[0].rows() != components[1].rows() ||
        components[0].cols() != components[1].cols()) {
      return false;
    }
  }
  if (chain.tensors[0].components[0].rows() != 1) return false;
  // Each re-split after a collapse must be one the CPU would make: a GPU
  // decomposition keeps and scales its values by rules of its own.
  const bool gpuAllowed = settings_.GpuDecompositionAllowed();
  for (size_t p = 0; gpuAllowed && p + 1 < k; ++p) {
    const auto cols = static_cast<size_t>(chain.tensors[p + 1].components[0].cols());
    if (ChooseDecompositionMethod(2, 2 * cols, gpuAllowed, settings_.jacobi_always) == DecompositionMethod::Gpu) {
      return false;
    }
  }
  return true;
}

template <class T>
bool CpuCoreEngine<T>::CanDrawBasisState(const MpsState<T>& chain) const {
  return !settings_.guide_enabled && CanWalk(chain, numQubits) && EndsInOneColumn(chain);
}

template <class T>
void CpuCoreEngine<T>::SampleFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits,
                                        uint64_t shots, const std::function<void(const std::string&)>& take) {
  if (!CanSampleFromBackup(qubits, clbits)) throw RunTimeError("These measurements cannot be drawn from the backup.");
  const MpsState<T>& source = *backup_;
  const size_t k = WalkDepth(source, qubits);
  // The classical bit of each measured position; outcomes are written in position order,
  // those of the positions no measurement lists dropped.
  constexpr size_t kUnlisted = static_cast<size_t>(-1);
  std::vector<size_t> clbitAt(k, kUnlisted);
  size_t first = k;
  for (size_t i = 0; i < qubits.size(); ++i) {
    const size_t position = source.QubitSequenceVector[qubits[i]];
    clbitAt[position] = clbits[i];
    first = std::min(first, position);
  }

  const uint64_t chunk = std::clamp<uint64_t>(kOutcomeBytesPerChunk / k, 1, kShotsPerChunk);
  std::vector<char> outcomes;
  std::vector<uint32_t> order;
  const size_t bitCount = classicalBits.size();
  std::string bits;
  for (uint64_t done = 0; done < shots;) {
    const auto count = static_cast<size_t>(std::min<uint64_t>(chunk, shots - done));
    DrawOutcomes(source, first, k, count, outcomes, order);
    for (size_t shot = 0; shot < count; ++shot) {
      bits.assign(bitCount, '0');
      for (size_t l = first; l < k; ++l) {
        if (clbitAt[l] != kUnlisted) bits[bitCount - 1 - clbitAt[l]] = outcomes[shot * k + l] == 1 ? '1' : '0';
      }
      take(bits);
    }
    done += count;
  }
}

template <class T>
void CpuCoreEngine<T>::DrawOutcomes(const MpsState<T>& source, size_t first, size_t k, size_t count,
                                    std::vector<char>& outcomes, std::vector<uint32_t>& order) {
  auto rightBondOf = [&](size_t position) -> const BondValues<T>* {
    return position + 1 < numQubits ? &source.bonds[position] : nullptr;
  };
  outcomes.assign(count * k, 0);
  order.resize(count);
  std::iota(order.begin(), order.end(), uint32_t{0});
  std::vector<Walk<T>> pending;
  if (first == 0) {
    const RowVector<T> start = RowVector<T>::Ones(1);
    pending.push_back({0, 0, count, Weigh<T>(start, source.tensors[0], rightBondOf(0))});
  } else {
    StartWalksAtBond(source, first, rightBondOf(first), order, pending,
                     [&] { return uniformDistribution(random_generator_); });
  }

  while (!pending.empty()) {
    Walk<T> walk = std::move(pending.back());
    pending.pop_back();
    const size_t l = walk.level;
    // As MeasureQubit: the weights over their total, then one draw per shot.
    const T weights[2] = {walk.site.component[0].squaredNorm(), walk.site.component[1].squaredNorm()};
    RequireUsableWeightTotal(weights[0] + weights[1]);
    const T p0 = weights[0] / (weights[0] + weights[1]);
    for (size_t i = walk.first; i < walk.last; ++i) {
      outcomes[size_t{order[i]} * k + l] = p0 > uniformDistribution(random_generator_) ? 0 : 1;
    }
    const auto middle = static_cast<size_t>(
        std::partition(order.begin() + static_cast<ptrdiff_t>(walk.first),
                       order.begin() + static_cast<ptrdiff_t>(walk.last),
                       [&](uint32_t shot) { return outcomes[size_t{shot} * k + l] == 0; }) -
        order.begin());
    if (l + 1 == k) continue;

    for (int outcome = 1; outcome >= 0; --outcome) {
      const size_t first = outcome == 0 ? walk.first : middle;
      const size_t last = outcome == 0 ? middle : walk.last;
      if (first == last) continue;
      pending.push_back({l + 1, first, last,
                         NextSite<T>(walk.site, weights, outcome, source.bonds[l], source.tensors[l + 1],
                                     rightBondOf(l + 1))});
    }
  }
}

template <class T>
typename CpuCoreEngine<T>::DrawnBasisState CpuCoreEngine<T>::DrawBasisState(const MpsState<T>& chain) {
  const size_t n = numQubits;
  auto rightBondOf = [&](size_t position) -> const BondValues<T>* {
    return position + 1 < n ? &chain.bonds[position] : nullptr;
  };
  // One walk of SampleFromBackup's, which also follows the amplitude's phase: the
  // carried row keeps it up to positive factors, except where a bond of one value
  // lets the walk start afresh, and there the row is one number.
  DrawnBasisState drawn{std::vector<int>(n), std::complex<T>(1)};
  auto takePhase = [&drawn](const std::complex<T>& value) { drawn.phase *= value / std::abs(value); };
  WeightedSite<T> site = Weigh<T>(RowVector<T>::Ones(1), chain.tensors[0], rightBondOf(0));
  for (size_t l = 0;; ++l) {
    const T weights[2] = {site.component[0].squaredNorm(), site.component[1].squaredNorm()};
    RequireUsableWeightTotal(weights[0] + weights[1]);
    const T p0 = weights[0] / (weights[0] + weights[1]);
    const int outcome = p0 > uniformDistribution(random_generator_) ? 0 : 1;
    drawn.outcomes[l] = outcome;
    if (l + 1 == n) {
      takePhase(site.component[outcome](0));
      break;
    }
    if (chain.bonds[l].size() == 1) takePhase(site.component[outcome](0));
    site = NextSite<T>(site, weights, outcome, chain.bonds[l], chain.tensors[l + 1], rightBondOf(l + 1));
  }
  return drawn;
}

template <class T>
void CpuCoreEngine<T>::InstallBasisState(const MpsState<T>& chain, const DrawnBasisState& drawn) {
  const size_t n = numQubits;
  if (state_.tensors.size() != n || state_.QubitIndexVector.size() != n || state_.QubitSequenceVector.size() != n) {
    // No chain of this length to reuse: one of one-value sites, built aside.
    MpsState<T> shaped;
    shaped.tensors.reserve(n);
    for (size_t p = 0; p < n; ++p) shaped.tensors.push_back(chain.tensors[p].EmptyLike());
    shaped.QubitIndexVector = chain.QubitIndexVector;
    shaped.QubitSequenceVector = chain.QubitSequenceVector;
    state_ = std::move(shaped);
  } else if (&chain != &state_) {
    std::copy(chain.QubitIndexVector.begin(), chain.QubitIndexVector.end(), state_.QubitIndexVector.begin());
    std::copy(chain.QubitSequenceVector.begin(), chain.QubitSequenceVector.end(), state_.QubitSequenceVector.begin());
  }
  // Site by site in the state's own storage, so that no second chain is ever held beside
  // it: a site already of one value (an earlier shot's measured state) allocates nothing;
  // a larger one shrinks, which may fail part way as measuring one position at a time may.
  for (size_t p = 0; p < n; ++p) {
    QubitTensor<T>& site = state_.tensors[p];
    const QubitTensor<T>& like = chain.tensors[p];
    site.maxBondDimension = like.maxBondDimension;
    site.threadCountA = like.threadCountA;
    site.threadCountB = like.threadCountB;
    site.components.resize(2);
    for (Matrix& component : site.components) {
      if (component.rows() != 1 || component.cols() != 1) component.resize(1, 1);
    }
    const int outcome = drawn.outcomes[p];
    site.components[outcome](0, 0) = p == 0 ? drawn.phase : std::complex<T>(1);
    site.components[1 - outcome](0, 0) = std::complex<T>(0);
  }
  state_.bonds.resize(chain.bonds.size());
  for (BondValues<T>& bond : state_.bonds) bond.assign(1, T(1));
  state_.ForgetMemoryBytes();
  state_.MemoryBytes();
}

template <class T>
bool CpuCoreEngine<T>::CanMeasureFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) {
  // The sampler's checks cover the walk's own (and guided runs).
  return qubits.size() == numQubits && CanSampleFromBackup(qubits, clbits) && EndsInOneColumn(*backup_);
}

template <class T>
std::string CpuCoreEngine<T>::MeasureFromBackup(const std::vector<size_t>& qubits, const std::vector<size_t>& clbits) {
  if (!CanMeasureFromBackup(qubits, clbits)) throw RunTimeError("These measurements cannot be drawn from the backup.");
  const MpsState<T>& source = *backup_;
  const DrawnBasisState drawn = DrawBasisState(source);
  std::vector<long> bits(classicalBits.size(), 0);
  for (size_t i = 0; i < qubits.size(); ++i) bits[clbits[i]] = drawn.outcomes[source.QubitSequenceVector[qubits[i]]];
  InstallBasisState(source, drawn);
  classicalBits = std::move(bits);
  // As the shot's InitializeState would: an installed state is not kept past it.
  statePreloaded = false;
  return GetClbitsText();
}

#define ZENTRIX_INSTANTIATE_BACKUP_SAMPLING(T)                                                                  \
  template bool CpuCoreEngine<T>::CanSampleFromBackup(const std::vector<size_t>&, const std::vector<size_t>&); \
  template size_t CpuCoreEngine<T>::WalkDepth(const MpsState<T>&, const std::vector<size_t>&);                \
  template void CpuCoreEngine<T>::SampleFromBackup(const std::vector<size_t>&, const std::vector<size_t>&,      \
                                                   uint64_t, const std::function<void(const std::string&)>&);  \
  template void CpuCoreEngine<T>::DrawOutcomes(const MpsState<T>&, size_t, size_t, size_t, std::vector<char>&,  \
                                               std::vector<uint32_t>&);                                        \
  template bool CpuCoreEngine<T>::CanMeasureFromBackup(const std::vector<size_t>&, const std::vector<size_t>&); \
  template std::string CpuCoreEngine<T>::MeasureFromBackup(const std::vector<size_t>&, const std::vector<size_t>&); \
  template bool CpuCoreEngine<T>::CanWalk(const MpsState<T>&, size_t) const;                                 \
  template bool CpuCoreEngine<T>::CanDrawBasisState(const MpsState<T>&) const;                               \
  template typename CpuCoreEngine<T>::DrawnBasisState CpuCoreEngine<T>::DrawBasisState(const MpsState<T>&);  \
  template void CpuCoreEngine<T>::InstallBasisState(const MpsState<T>&, const DrawnBasisState&);

ZENTRIX_INSTANTIATE_BACKUP_SAMPLING(float)
ZENTRIX_INSTANTIATE_BACKUP_SAMPLING(double)

}  // namespace zentrix
