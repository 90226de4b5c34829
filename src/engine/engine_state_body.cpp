#include "engine/engine_state_body.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <type_traits>
#include <vector>

#include "engine/engine_state_format.hpp"
#include "engine/state_norm.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

static_assert(sizeof(size_t) == sizeof(uint64_t), "index vectors are stored as 64-bit values");

// Thread counts above this come from no real machine; a loaded site keeps at most
// this many, so a damaged value can never size a thread team.
constexpr uint64_t kLargestThreadCount = 4096;

constexpr uint64_t kValueBytes = sizeof(uint64_t);

[[noreturn]] void FailInconsistent() { throw RunTimeError(kEngineStateInconsistent); }

// How far from 1 the norm of a loaded state may be: what a long run leaves in
// each precision, far below what damage to an entry or a tensor gives.
template <class T>
constexpr double kLoadedNormTolerance = std::is_same_v<T, double> ? 1e-6 : 1e-3;

template <class T>
double StateNorm(const MpsState<T>& state) {
  return std::sqrt(StateSquaredNorm(state));
}

template <class T>
void WriteComponent(ByteSink& sink, const ComplexMatrix<T>& component) {
  sink.WriteValue(static_cast<uint64_t>(component.rows()));
  sink.WriteValue(static_cast<uint64_t>(component.cols()));
  sink.WriteBytes(component.data(), static_cast<uint64_t>(component.size()) * sizeof(std::complex<T>));
}

void WriteIndexVector(ByteSink& sink, const std::vector<size_t>& entries) {
  sink.WriteValue(entries.size());
  sink.WriteBytes(entries.data(), entries.size() * kValueBytes);
}

// Component of rows x cols; rows is fixed by the chain, cols only by the bytes left.
template <class T>
ComplexMatrix<T> ReadComponent(ByteSource& source, uint64_t rows, uint64_t cols) {
  source.RequireItems(cols, rows * sizeof(std::complex<T>));
  ComplexMatrix<T> component(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols));
  source.ReadBytes(component.data(), rows * cols * sizeof(std::complex<T>));
  if (!component.allFinite()) FailInconsistent();
  return component;
}

// One site of a chain of siteCount: two components of equal shape, rows equal to the
// columns of the site before (1 at the first site), one column at the last site.
template <class T>
QubitTensor<T> ReadSite(ByteSource& source, uint64_t position, uint64_t siteCount, uint64_t rows) {
  const uint64_t maxBondDimension = source.ReadValue();
  const uint64_t threadCountA = std::min(source.ReadValue(), kLargestThreadCount);
  const uint64_t threadCountB = std::min(source.ReadValue(), kLargestThreadCount);
  if (source.ReadValue() != 2) FailInconsistent();
  QubitTensor<T> site(maxBondDimension, threadCountA, threadCountB);
  uint64_t cols = 0;
  for (int k = 0; k < 2; ++k) {
    const uint64_t componentRows = source.ReadValue();
    const uint64_t componentCols = source.ReadValue();
    const bool fitsChain = componentRows == rows && componentCols != 0 && (k == 0 || componentCols == cols) &&
                           (position + 1 < siteCount || componentCols == 1);
    if (!fitsChain) FailInconsistent();
    cols = componentCols;
    site.components.push_back(ReadComponent<T>(source, rows, cols));
  }
  return site;
}

// count values, each finite and above 0 (what a decomposition leaves).
template <class T>
BondValues<T> ReadBond(ByteSource& source, uint64_t count) {
  if (source.ReadValue() != count) FailInconsistent();
  source.RequireItems(count, sizeof(T));
  BondValues<T> bond(count);
  source.ReadBytes(bond.data(), count * sizeof(T));
  for (T value : bond) {
    if (!(std::isfinite(value) && value > T(0))) FailInconsistent();
  }
  return bond;
}

// A permutation of 0 .. count - 1, of one of the allowed lengths.
std::vector<size_t> ReadIndexVector(ByteSource& source, uint64_t length, bool emptyAllowed) {
  const uint64_t count = source.ReadValue();
  if (count != length && !(emptyAllowed && count == 0)) FailInconsistent();
  source.RequireItems(count, kValueBytes);
  std::vector<size_t> entries(count);
  source.ReadBytes(entries.data(), count * kValueBytes);
  std::vector<bool> seen(count, false);
  for (size_t entry : entries) {
    if (entry >= count || seen[entry]) FailInconsistent();
    seen[entry] = true;
  }
  return entries;
}

}  // namespace

template <class T>
uint64_t EngineStateBodyBytes(const MpsState<T>& state) {
  constexpr uint64_t kElementBytes = sizeof(std::complex<T>);
  uint64_t bytes = 4 * kValueBytes;  // total, qubits, clbits, site count
  for (const QubitTensor<T>& site : state.tensors) {
    bytes += 4 * kValueBytes;
    for (const auto& component : site.components) {
      bytes += 2 * kValueBytes + static_cast<uint64_t>(component.size()) * kElementBytes;
    }
  }
  bytes += kValueBytes;
  for (const BondValues<T>& bond : state.bonds) bytes += kValueBytes + bond.size() * sizeof(T);
  bytes += kValueBytes + state.QubitIndexVector.size() * kValueBytes;
  bytes += kValueBytes + state.QubitSequenceVector.size() * kValueBytes;
  return bytes;
}

template <class T>
uint64_t EngineStateTotal(const MpsState<T>& state) {
  constexpr uint64_t kPaddingUnit = sizeof(std::complex<T>);
  const uint64_t bytes = EngineStateBodyBytes(state);
  return (bytes + kPaddingUnit - 1) / kPaddingUnit * kPaddingUnit;
}

template <class T>
void WriteEngineStateBody(ByteSink& sink, uint64_t qubits, uint64_t clbits, const MpsState<T>& state) {
  sink.WriteValue(EngineStateTotal(state));
  sink.WriteValue(qubits);
  sink.WriteValue(clbits);
  sink.WriteValue(state.tensors.size());
  // A state whose norm has drifted (truncation) is saved normalised, so that the
  // reader never refuses a file of a run; any other is written bit for bit.
  const double norm = StateNorm(state);
  const bool rescale = std::isfinite(norm) && norm > 0.0 && std::abs(norm - 1.0) > kLoadedNormTolerance<T> * 0.1;
  for (size_t p = 0; p < state.tensors.size(); ++p) {
    const QubitTensor<T>& site = state.tensors[p];
    sink.WriteValue(site.maxBondDimension);
    sink.WriteValue(site.threadCountA);
    sink.WriteValue(site.threadCountB);
    sink.WriteValue(site.components.size());
    for (const auto& component : site.components) {
      if (rescale && p == 0) {
        WriteComponent<T>(sink, ComplexMatrix<T>(component * static_cast<T>(1.0 / norm)));
      } else {
        WriteComponent<T>(sink, component);
      }
    }
  }
  sink.WriteValue(state.bonds.size());
  for (const BondValues<T>& bond : state.bonds) {
    sink.WriteValue(bond.size());
    sink.WriteBytes(bond.data(), bond.size() * sizeof(T));
  }
  WriteIndexVector(sink, state.QubitIndexVector);
  WriteIndexVector(sink, state.QubitSequenceVector);
}

template <class T>
MpsState<T> ReadEngineStateBody(ByteSource& source, const EngineStateCounts& engine) {
  const uint64_t total = source.ReadValue();
  const uint64_t qubits = source.ReadValue();
  if (qubits != engine.qubits) throw RunTimeError(QubitCountMismatch(qubits, engine.qubits));
  const uint64_t clbits = source.ReadValue();
  if (clbits != engine.clbits) throw RunTimeError(ClbitCountMismatch(clbits, engine.clbits));
  const uint64_t siteCount = source.ReadValue();
  if (siteCount != engine.sites) throw RunTimeError(SiteCountMismatch(siteCount, engine.sites));
  // A chain has one site per qubit, or none (released).
  if (siteCount != 0 && siteCount != qubits) FailInconsistent();

  MpsState<T> loaded;
  loaded.tensors.reserve(siteCount);
  for (uint64_t p = 0; p < siteCount; ++p) {
    const uint64_t rows = p == 0 ? 1 : static_cast<uint64_t>(loaded.tensors.back().components[0].cols());
    loaded.tensors.push_back(ReadSite<T>(source, p, siteCount, rows));
  }

  // A bond between each pair of neighbours, and optionally the trivial one after the last site.
  const uint64_t bondCount = source.ReadValue();
  if (bondCount != siteCount && !(siteCount > 0 && bondCount == siteCount - 1)) FailInconsistent();
  loaded.bonds.reserve(bondCount);
  for (uint64_t b = 0; b < bondCount; ++b) {
    const uint64_t values =
        b + 1 < siteCount ? static_cast<uint64_t>(loaded.tensors[b].components[0].cols()) : uint64_t{1};
    loaded.bonds.push_back(ReadBond<T>(source, values));
  }

  // Both maps cover every qubit; an engine without sites may also have none.
  loaded.QubitIndexVector = ReadIndexVector(source, qubits, siteCount == 0);
  loaded.QubitSequenceVector = ReadIndexVector(source, qubits, siteCount == 0);

  const uint64_t found = EngineStateTotal(loaded);
  if (found != total) throw RunTimeError(MemorySizeMismatch(total, found));
  // Finite entries can still make a state no run could leave: one tensor scaled, a value damaged.
  if (!(std::abs(StateNorm(loaded) - 1.0) <= kLoadedNormTolerance<T>)) FailInconsistent();
  // The body does not say whether its chain was cut at the cap.
  loaded.canonical_form_lost = true;
  return loaded;
}

#define ZENTRIX_INSTANTIATE_ENGINE_STATE_BODY(T)                                                      \
  template uint64_t EngineStateBodyBytes<T>(const MpsState<T>&);                                      \
  template uint64_t EngineStateTotal<T>(const MpsState<T>&);                                          \
  template void WriteEngineStateBody<T>(ByteSink&, uint64_t, uint64_t, const MpsState<T>&);           \
  template MpsState<T> ReadEngineStateBody<T>(ByteSource&, const EngineStateCounts&);

ZENTRIX_INSTANTIATE_ENGINE_STATE_BODY(float)
ZENTRIX_INSTANTIATE_ENGINE_STATE_BODY(double)

}  // namespace zentrix
