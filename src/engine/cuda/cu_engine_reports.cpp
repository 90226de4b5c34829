// What the GPU engine reports about itself: the bytes its state holds (read
// from the recorded shapes, never from the device) and a printout of its maps.
#include <string>

#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

// The count comes from the recorded shapes: rows x cols complex values for each slice, the size of
// each bond in T, and 8 bytes for each map entry. For example, with double a site of two 1x1
// slices takes 32 bytes and a size-1 bond takes 8.
template <class T>
size_t StateBytes(const std::vector<std::unique_ptr<CuQubitTensor<T>>>& sites,
                  const std::vector<std::unique_ptr<CuRealVector<T>>>& bonds, size_t mapEntries) {
  size_t bytes = 0;
  for (const auto& site : sites) {
    for (const auto& slice : site->Slices) bytes += slice->GetRows() * slice->GetCols() * sizeof(std::complex<T>);
  }
  for (const auto& bond : bonds) bytes += bond->GetSize() * sizeof(T);
  return bytes + mapEntries * sizeof(uint64_t);
}

}  // namespace

std::string CuMemoryUsageText(size_t core, size_t backup, size_t reusable) {
  // For example, a total of 1048577 bytes prints as "Total:1.1 MB".
  const size_t total = core + backup + reusable;
  constexpr size_t kMegabyte = 1048576;
  // The digits after the point are the leftover bytes, not a fraction of a megabyte.
  return "Core:" + std::to_string(core) + " Backup:" + std::to_string(backup) + " Reusable:" +
         std::to_string(reusable) + " Total:" + std::to_string(total / kMegabyte) + "." +
         std::to_string(total % kMegabyte) + " MB";
}

template <class T>
size_t CuCoreEngine<T>::GetMemoryUsage() {
  // Only the live state is counted here; the backup and the context's reserve are added by
  // GetMemoryUsageText.
  return StateBytes(Sites, Bonds, QubitIndexVector.size() + QubitSequenceVector.size());
}

template <class T>
std::string CuCoreEngine<T>::GetMemoryUsageText() {
  const size_t core = GetMemoryUsage();
  const size_t backup =
      StateBytes(BackupSites, BackupBonds, BackupQubitIndexVector.size() + BackupQubitSequenceVector.size());
  // The reserve counts as 0 once the context has been released.
  const size_t reusable = Context ? Context->GetReservedBytes() : 0;
  return CuMemoryUsageText(core, backup, reusable);
}

template <class T>
std::string CuCoreEngine<T>::QubitMapsText(const std::string& title) const {
  std::string text = title + "\n";
  // One extra blank after every tenth entry, counted over the three lists together.
  size_t sinceBlank = 0;
  auto appendList = [&](const char* heading, const std::vector<size_t>& values, const char* separator, bool asSigned) {
    text += heading;
    text += "[";
    for (size_t value : values) {
      // Remap entries are printed as signed values, so SIZE_MAX appears as -1.
      text += asSigned ? std::to_string(static_cast<int64_t>(value)) : std::to_string(value);
      text += separator;
      // The counter is shared over all three lists, so a list can begin partway through a group of
      // ten.
      if (++sinceBlank == 10) {
        text += ' ';
        sinceBlank = 0;
      }
    }
    text += "]";
  };
  appendList("Qubit Index: \n", QubitIndexVector, ",  ", false);
  appendList("Qubit Sequence: \n", QubitSequenceVector, ",   ", false);
  appendList("Qubit Remap Vector: \n", QubitRemapVector, ",   ", true);
  return text;
}

template <class T>
void CuCoreEngine<T>::PrintQubitMaps(const std::string& title) {
  const std::string text = QubitMapsText(title);
  // The text is built even when nothing is printed.
  if (!settings_.quiet && settings_.synchronous) PrintToUser(text);
}

// The reports are instantiated for the same two precisions as the class.
#define ZENTRIX_INSTANTIATE_CU_ENGINE_REPORTS(T)                              \
  template size_t CuCoreEngine<T>::GetMemoryUsage();                          \
  template std::string CuCoreEngine<T>::GetMemoryUsageText();                 \
  template std::string CuCoreEngine<T>::QubitMapsText(const std::string&) const; \
  template void CuCoreEngine<T>::PrintQubitMaps(const std::string&);

ZENTRIX_INSTANTIATE_CU_ENGINE_REPORTS(float)
ZENTRIX_INSTANTIATE_CU_ENGINE_REPORTS(double)

}  // namespace zentrix
