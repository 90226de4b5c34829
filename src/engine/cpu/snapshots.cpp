// The whole state moved out of an engine and back: as a snapshot block in memory
// or as the engine section of a system-state file. Both carry the same body; the
// file section puts a tag in front of it.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/engine_state_body.hpp"
#include "engine/engine_state_format.hpp"
#include "foundation/binary_io.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
EngineSnapshotBlock CpuCoreEngine<T>::CreateSnapshot() {
  const uint64_t total = EngineStateTotal(state_);
  // malloc'd, as the block's owner releases it with free.
  void* memory = std::malloc(total);
  if (memory == nullptr) throw RunTimeError("Unable to allocate memory.");
  EngineSnapshotBlock block(static_cast<EngineSnapshot*>(memory));
  BlockByteSink sink(block.get(), total);
  WriteEngineStateBody(sink, numQubits, numClbits, state_);
  // The padding is defined too, so equal states give equal blocks.
  std::memset(reinterpret_cast<unsigned char*>(block.get()) + sink.BytesWritten(), 0, total - sink.BytesWritten());
  return block;
}

template <class T>
void CpuCoreEngine<T>::RestoreSnapshot(const EngineSnapshot& snapshot) {
  statePreloaded = false;
  BlockByteSource source(&snapshot);
  // Read aside: the engine keeps its state until every check has passed.
  MpsState<T> loaded = ReadEngineStateBody<T>(source, {numQubits, numClbits, state_.tensors.size()});
  state_ = std::move(loaded);
  statePreloaded = true;
}

template <class T>
void CpuCoreEngine<T>::SaveSystemState(std::ofstream& out) {
  WriteBinaryString(out, kEngineStateTag);
  StreamByteSink sink(out);
  WriteEngineStateBody(sink, numQubits, numClbits, state_);
}

template <class T>
void CpuCoreEngine<T>::LoadSystemState(std::ifstream& in) {
  statePreloaded = false;
  if (ReadBinaryString(in) != kEngineStateTag) throw RunTimeError(kEngineStateTagMismatch);
  StreamByteSource source(in);
  MpsState<T> loaded = ReadEngineStateBody<T>(source, {numQubits, numClbits, state_.tensors.size()});
  state_ = std::move(loaded);
  statePreloaded = true;
}

#define ZENTRIX_INSTANTIATE_SNAPSHOTS(T)                                       \
  template EngineSnapshotBlock CpuCoreEngine<T>::CreateSnapshot();             \
  template void CpuCoreEngine<T>::RestoreSnapshot(const EngineSnapshot&);      \
  template void CpuCoreEngine<T>::SaveSystemState(std::ofstream&);             \
  template void CpuCoreEngine<T>::LoadSystemState(std::ifstream&);

ZENTRIX_INSTANTIATE_SNAPSHOTS(float)
ZENTRIX_INSTANTIATE_SNAPSHOTS(double)

}  // namespace zentrix
