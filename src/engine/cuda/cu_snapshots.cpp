// The GPU state moved out and back: as a snapshot block in memory or as the
// engine section of a system-state file, in the CPU engine's layout. The state
// is staged on the host and goes through the same writer and checked reader,
// so both families read each other's blocks and sections.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/byte_sink.hpp"
#include "engine/byte_source.hpp"
#include "engine/engine_state_body.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "engine/engine_state_format.hpp"
#include "foundation/binary_io.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
EngineSnapshotBlock CuCoreEngine<T>::CreateSnapshot() {
  const MpsState<T> staged = StageToHost();
  const uint64_t total = EngineStateTotal(staged);
  // malloc'd, as the block's owner releases it with free.
  void* memory = std::malloc(total);
  if (memory == nullptr) throw RunTimeError("Unable to allocate memory.");
  EngineSnapshotBlock block(static_cast<EngineSnapshot*>(memory));
  BlockByteSink sink(block.get(), total);
  WriteEngineStateBody(sink, NumQubits, NumClbits, staged);
  std::memset(reinterpret_cast<unsigned char*>(block.get()) + sink.BytesWritten(), 0, total - sink.BytesWritten());
  return block;
}

template <class T>
void CuCoreEngine<T>::RestoreSnapshot(const EngineSnapshot& snapshot) {
  StateLoaded = false;
  BlockByteSource source(&snapshot);
  // Every check passes before anything of the engine is replaced.
  MpsState<T> loaded = ReadEngineStateBody<T>(source, {NumQubits, NumClbits, Sites.size()});
  InstallLoaded(std::move(loaded));
}

template <class T>
void CuCoreEngine<T>::SaveSystemState(std::ofstream& out) {
  const MpsState<T> staged = StageToHost();
  WriteBinaryString(out, kEngineStateTag);
  StreamByteSink sink(out);
  WriteEngineStateBody(sink, NumQubits, NumClbits, staged);
}

template <class T>
void CuCoreEngine<T>::LoadSystemState(std::ifstream& in) {
  StateLoaded = false;
  if (ReadBinaryString(in) != kEngineStateTag) throw RunTimeError(kEngineStateTagMismatch);
  StreamByteSource source(in);
  MpsState<T> loaded = ReadEngineStateBody<T>(source, {NumQubits, NumClbits, Sites.size()});
  InstallLoaded(std::move(loaded));
}

template <class T>
void CuCoreEngine<T>::InstallLoaded(MpsState<T>&& loaded) {
  // The class-wide thread counts come from the last site record.
  const bool hasSites = !loaded.tensors.empty();
  const uint64_t threadCountA = hasSites ? loaded.tensors.back().threadCountA : 0;
  const uint64_t threadCountB = hasSites ? loaded.tensors.back().threadCountB : 0;
  InstallHostState(std::move(loaded));
  if (hasSites) {
    Site::ThreadCountA.store(threadCountA);
    Site::ThreadCountB.store(threadCountB);
  }
  StateLoaded = true;
}

#define ZENTRIX_INSTANTIATE_CU_SNAPSHOTS(T)                               \
  template EngineSnapshotBlock CuCoreEngine<T>::CreateSnapshot();         \
  template void CuCoreEngine<T>::RestoreSnapshot(const EngineSnapshot&);  \
  template void CuCoreEngine<T>::SaveSystemState(std::ofstream&);         \
  template void CuCoreEngine<T>::LoadSystemState(std::ifstream&);         \
  template void CuCoreEngine<T>::InstallLoaded(MpsState<T>&&);

ZENTRIX_INSTANTIATE_CU_SNAPSHOTS(float)
ZENTRIX_INSTANTIATE_CU_SNAPSHOTS(double)

}  // namespace zentrix
