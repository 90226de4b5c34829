/*
 * Keeps one process-wide map, guarded by a mutex, from device number to a counter for each call
 * kind. TallyDeviceCall increments it, and CallCountOnDevice reads it and returns 0 for a device
 * never tallied.
 */
#include "device_tally.hpp"

#include <array>
#include <map>
#include <mutex>

namespace zentrix::host_leaf {

namespace {

struct Tally {
  std::mutex mutex;
  std::map<int, std::array<size_t, static_cast<size_t>(Call::kCount)>> counts;
};

Tally& TheTally() {
  static Tally* tally = new Tally;  // outlives every static that makes device calls
  return *tally;
}

}  // namespace

void TallyDeviceCall(Call kind, int device) {
  Tally& tally = TheTally();
  std::lock_guard<std::mutex> lock(tally.mutex);
  // operator[] adds a zero-filled row the first time a device is seen.
  ++tally.counts[device][static_cast<size_t>(kind)];
}

size_t CallCountOnDevice(Call kind, int device) {
  Tally& tally = TheTally();
  std::lock_guard<std::mutex> lock(tally.mutex);
  const auto it = tally.counts.find(device);
  return it == tally.counts.end() ? 0 : it->second[static_cast<size_t>(kind)];
}

}  // namespace zentrix::host_leaf
