#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrix {

// A growable array in device memory: reals of a decomposition's singular
// values (CuRealVector), or 8-byte device addresses and counts handed to the
// batched operations (CuPointerVector). A growth that cannot allocate throws
// std::runtime_error "Insufficient cuda memory." and leaves the vector as it was.
template <class E>
class CuDeviceVector {
 public:
  CuDeviceVector() = default;
  // A deep copy into fresh storage of exactly size values.
  CuDeviceVector(const CuDeviceVector& source);
  CuDeviceVector(CuDeviceVector&& source) noexcept;
  CuDeviceVector& operator=(const CuDeviceVector&) = delete;
  ~CuDeviceVector();

  // Grows to max(2 x capacity, n) values when n exceeds the capacity; values
  // from the old size up to n are zero. Shrinking only lowers the size.
  void Resize(size_t n);
  // One entry copied from the host; the capacity doubles (one entry when empty) when full.
  void Append(E value);
  template <class P>
  void AppendAddress(const P* address) {
    static_assert(sizeof(E) == sizeof(address), "addresses go into 8-byte entries");
    Append(static_cast<E>(reinterpret_cast<std::uintptr_t>(address)));
  }
  // The values, in one copy from the host; the storage is replaced (not
  // grown) when too small. A failure leaves the vector as it was.
  void Assign(const std::vector<E>& values);
  template <class P>
  void AssignAddresses(const std::vector<P*>& addresses) {
    static_assert(sizeof(E) == sizeof(P*), "addresses go into 8-byte entries");
    std::vector<E> values;
    values.reserve(addresses.size());
    for (P* address : addresses) values.push_back(static_cast<E>(reinterpret_cast<std::uintptr_t>(address)));
    Assign(values);
  }
  // One value read to the host.
  E GetValue(size_t index) const;
  void Release();

  E* GetData() const { return data_; }
  size_t GetElementSize() const { return elementSize; }
  size_t GetSize() const { return size_; }
  size_t GetCapacity() const { return capacity_; }

 private:
  void Grow(size_t newCapacity);

  E* data_ = nullptr;  // device memory, null while empty
  size_t elementSize = sizeof(E);  // NOLINT(readability-identifier-naming)
  size_t size_ = 0;
  size_t capacity_ = 0;
};

template <class T>
using CuRealVector = CuDeviceVector<T>;
using CuPointerVector = CuDeviceVector<std::uint64_t>;

extern template class CuDeviceVector<float>;
extern template class CuDeviceVector<double>;
extern template class CuDeviceVector<std::uint64_t>;

}  // namespace zentrix
