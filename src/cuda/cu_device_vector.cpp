#include "cuda/cu_device_vector.hpp"

#include <algorithm>
#include <stdexcept>

#include "cuda/device_errors.hpp"

namespace zentrix {

namespace {

template <class E>
E* AllocateOrThrow(size_t count) {
  void* storage = nullptr;
  if (!TryAllocateDevice(&storage, CheckedBytes(count, sizeof(E)))) {
    throw std::runtime_error(kInsufficientCudaMemory);
  }
  return static_cast<E*>(storage);
}

}  // namespace

template <class E>
CuDeviceVector<E>::CuDeviceVector(const CuDeviceVector& source) {
  if (source.size == 0 || source.data == nullptr) return;
  E* fresh = AllocateOrThrow<E>(source.size);
  const DeviceStatus copied = leaf::Memcpy(fresh, source.data, source.size * sizeof(E), CopyKind::DeviceToDevice);
  if (!copied.Ok()) {
    leaf::Free(fresh);
    CheckDevice(copied);
  }
  data = fresh;
  size = capacity = source.size;
}

template <class E>
CuDeviceVector<E>::CuDeviceVector(CuDeviceVector&& source) noexcept
    : data(source.data), size(source.size), capacity(source.capacity) {
  source.data = nullptr;
  source.size = source.capacity = 0;
}

template <class E>
CuDeviceVector<E>::~CuDeviceVector() {
  if (data != nullptr) leaf::Free(data);
}

template <class E>
void CuDeviceVector<E>::Grow(size_t newCapacity) {
  E* fresh = AllocateOrThrow<E>(newCapacity);
  try {
    if (size != 0) CheckDevice(leaf::Memcpy(fresh, data, size * sizeof(E), CopyKind::DeviceToDevice));
    if (data != nullptr) CheckDevice(leaf::Free(data));
  } catch (...) {
    leaf::Free(fresh);
    throw;
  }
  data = fresh;
  capacity = newCapacity;
}

template <class E>
void CuDeviceVector<E>::Resize(size_t n) {
  if (n > capacity) Grow(std::max(capacity > static_cast<size_t>(-1) / 2 ? n : 2 * capacity, n));
  if (n > size) CheckDevice(leaf::Memset(data + size, 0, (n - size) * sizeof(E)));
  size = n;
}

template <class E>
void CuDeviceVector<E>::Append(E value) {
  if (size == capacity) Grow(capacity == 0 ? 1 : std::max(capacity * 2, capacity + 1));
  CheckDevice(leaf::Memcpy(data + size, &value, sizeof(E), CopyKind::HostToDevice));
  ++size;
}

template <class E>
void CuDeviceVector<E>::Assign(const std::vector<E>& values) {
  const size_t n = values.size();
  if (n == 0) {
    size = 0;
    return;
  }
  E* target = data;
  if (n > capacity) target = AllocateOrThrow<E>(n);
  const DeviceStatus copied = leaf::Memcpy(target, values.data(), n * sizeof(E), CopyKind::HostToDevice);
  if (!copied.Ok()) {
    if (target != data) leaf::Free(target);
    CheckDevice(copied);
  }
  if (target != data) {
    if (data != nullptr) leaf::Free(data);
    data = target;
    capacity = n;
  }
  size = n;
}

template <class E>
E CuDeviceVector<E>::GetValue(size_t index) const {
  if (index >= size) throw std::out_of_range("Vector index out of range");
  E value{};
  CheckDevice(leaf::Memcpy(&value, data + index, sizeof(E), CopyKind::DeviceToHost));
  return value;
}

template <class E>
void CuDeviceVector<E>::Release() {
  if (data != nullptr) CheckDevice(leaf::Free(data));
  data = nullptr;
  size = capacity = 0;
}

template class CuDeviceVector<float>;
template class CuDeviceVector<double>;
template class CuDeviceVector<std::uint64_t>;

}  // namespace zentrix
