#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentrix::qasm {

// The language allows at most seven array dimensions.
inline constexpr std::size_t kMaxArrayRank = 7;

// The dimensions of an array type, held apart from the type so that a scalar
// type stays two words: a scalar holds no storage, and every dimension reads 0
// until one is written. Copies are deep, as a value's should be.
class ArrayShape {
 public:
  using Dimensions = std::array<uint64_t, kMaxArrayRank>;

  ArrayShape() = default;
  ArrayShape(const ArrayShape& other) : dims_(other.dims_ ? std::make_unique<Dimensions>(*other.dims_) : nullptr) {}
  ArrayShape(ArrayShape&&) noexcept = default;
  ArrayShape& operator=(const ArrayShape& other) {
    if (this != &other) dims_ = other.dims_ ? std::make_unique<Dimensions>(*other.dims_) : nullptr;
    return *this;
  }
  ArrayShape& operator=(ArrayShape&&) noexcept = default;

  uint64_t operator[](std::size_t d) const { return dims_ ? (*dims_)[d] : 0; }
  uint64_t& operator[](std::size_t d) {
    if (!dims_) dims_ = std::make_unique<Dimensions>();
    return (*dims_)[d];
  }

  bool operator==(const ArrayShape& other) const {
    if (dims_ && other.dims_) return *dims_ == *other.dims_;
    const ArrayShape& held = dims_ ? *this : other;
    if (!held.dims_) return true;
    for (const uint64_t n : *held.dims_)
      if (n != 0) return false;
    return true;
  }

 private:
  std::unique_ptr<Dimensions> dims_;
};

}  // namespace zentrix::qasm
