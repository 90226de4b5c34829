/*
 * Keeps a growable array of E in device memory and tracks its size and capacity on the host. Grow,
 * Assign and the copy constructor each get a new block from AllocateOrThrow and fill it before
 * storing it in data_, so a failed allocation leaves data_, size_ and capacity_ untouched. Values
 * cross between host and device one at a time, or as one block in Assign.
 */
#include "cuda/cu_device_vector.hpp"

#include <algorithm>
#include <stdexcept>

#include "cuda/device_errors.hpp"

namespace zentrix {

namespace {

template <class E>
E* AllocateOrThrow(size_t count) {
  void* storage = nullptr;
  // The byte count comes from CheckedBytes(count, sizeof(E)). A false return from
  // TryAllocateDevice throws before anything is assigned.
  if (!TryAllocateDevice(&storage, CheckedBytes(count, sizeof(E)))) {
    throw std::runtime_error(kInsufficientCudaMemory);
  }
  return static_cast<E*>(storage);
}

}  // namespace

template <class E>
CuDeviceVector<E>::CuDeviceVector(const CuDeviceVector& source) {
  // An empty source, or one with no storage, leaves this vector empty and allocates nothing.
  if (source.size_ == 0 || source.data_ == nullptr) return;
  E* fresh = AllocateOrThrow<E>(source.size_);
  const DeviceStatus copied = leaf::Memcpy(fresh, source.data_, source.size_ * sizeof(E), CopyKind::DeviceToDevice);
  if (!copied.Ok()) {
    leaf::Free(fresh);
    CheckDevice(copied);
  }
  data_ = fresh;
  // Capacity equals size, so the copy has no spare room: a source of size 3 and capacity 8 gives
  // size 3 and capacity 3.
  size_ = capacity_ = source.size_;
}

template <class E>
CuDeviceVector<E>::CuDeviceVector(CuDeviceVector&& source) noexcept
    : data_(source.data_), size_(source.size_), capacity_(source.capacity_) {
  // The source is left empty so that its destructor frees nothing.
  source.data_ = nullptr;
  source.size_ = source.capacity_ = 0;
}

template <class E>
CuDeviceVector<E>::~CuDeviceVector() {
  // The status of Free is not checked here, so destruction raises nothing.
  if (data_ != nullptr) leaf::Free(data_);
}

template <class E>
void CuDeviceVector<E>::Grow(size_t newCapacity) {
  E* fresh = AllocateOrThrow<E>(newCapacity);
  try {
    if (size_ != 0) CheckDevice(leaf::Memcpy(fresh, data_, size_ * sizeof(E), CopyKind::DeviceToDevice));
    if (data_ != nullptr) CheckDevice(leaf::Free(data_));
  } catch (...) {
    leaf::Free(fresh);
    throw;
  }
  data_ = fresh;
  capacity_ = newCapacity;
}

template <class E>
void CuDeviceVector<E>::Resize(size_t n) {
  // Capacity doubles unless doubling would overflow: capacity 4 with n 5 grows to 8, and with n 20
  // grows to 20.
  if (n > capacity_) Grow(std::max(capacity_ > static_cast<size_t>(-1) / 2 ? n : 2 * capacity_, n));
  if (n > size_) CheckDevice(leaf::Memset(data_ + size_, 0, (n - size_) * sizeof(E)));
  size_ = n;
}

template <class E>
void CuDeviceVector<E>::Append(E value) {
  // Starting from 0, the capacity becomes 1, then 2, 4, 8.
  if (size_ == capacity_) Grow(capacity_ == 0 ? 1 : std::max(capacity_ * 2, capacity_ + 1));
  CheckDevice(leaf::Memcpy(data_ + size_, &value, sizeof(E), CopyKind::HostToDevice));
  ++size_;
}

template <class E>
void CuDeviceVector<E>::Assign(const std::vector<E>& values) {
  const size_t n = values.size();
  // The storage is kept; only the size drops to zero.
  if (n == 0) {
    size_ = 0;
    return;
  }
  E* target = data_;
  if (n > capacity_) target = AllocateOrThrow<E>(n);
  const DeviceStatus copied = leaf::Memcpy(target, values.data(), n * sizeof(E), CopyKind::HostToDevice);
  if (!copied.Ok()) {
    if (target != data_) leaf::Free(target);
    CheckDevice(copied);
  }
  if (target != data_) {
    if (data_ != nullptr) leaf::Free(data_);
    data_ = target;
    capacity_ = n;
  }
  size_ = n;
}

template <class E>
E CuDeviceVector<E>::GetValue(size_t index) const {
  if (index >= size_) throw std::out_of_range("Vector index out of range");
  E value{};
  CheckDevice(leaf::Memcpy(&value, data_ + index, sizeof(E), CopyKind::DeviceToHost));
  return value;
}

template <class E>
void CuDeviceVector<E>::Release() {
  if (data_ != nullptr) CheckDevice(leaf::Free(data_));
  data_ = nullptr;
  size_ = capacity_ = 0;
}

// Only these three element types are compiled.
template class CuDeviceVector<float>;
template class CuDeviceVector<double>;
template class CuDeviceVector<std::uint64_t>;

}  // namespace zentrix
