#pragma once
#include <cstdint>
#include <fstream>

namespace zentrix {

// Where a reader of a saved engine state takes its bytes from: a snapshot block
// or a file stream. The bytes left are known from the start, so a count read from
// damaged data is refused before anything is allocated for it, and no read ever
// goes past the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  uint64_t BytesLeft() const { return left_; }
  // One unsigned 64-bit value.
  uint64_t ReadValue();
  void ReadBytes(void* destination, uint64_t count);
  // Refuses, before anything is allocated, count items of itemBytes each that the
  // source does not hold (the product may exceed 64 bits).
  void RequireItems(uint64_t count, uint64_t itemBytes);

 protected:
  explicit ByteSource(uint64_t bytesLeft) : left_(bytesLeft) {}
  // Raises the source's own error for a request past its end.
  [[noreturn]] virtual void FailShort() = 0;
  virtual uint64_t TakeValue() = 0;
  virtual void TakeBytes(void* destination, uint64_t count) = 0;

 private:
  void Require(uint64_t count);
  uint64_t left_;
};

// A snapshot block, bounded by the total its first value gives. Running past it
// is an inconsistent state.
class BlockByteSource final : public ByteSource {
 public:
  explicit BlockByteSource(const void* block);

 protected:
  [[noreturn]] void FailShort() override;
  uint64_t TakeValue() override;
  void TakeBytes(void* destination, uint64_t count) override;

 private:
  const unsigned char* cursor_;
};

// An input stream from its current position to its end, read through the binary file
// helpers; running past the end is their read failure ("Error reading from file",
// the stream closed).
class StreamByteSource final : public ByteSource {
 public:
  explicit StreamByteSource(std::ifstream& in);

 protected:
  [[noreturn]] void FailShort() override;
  uint64_t TakeValue() override;
  void TakeBytes(void* destination, uint64_t count) override;

 private:
  std::ifstream& in_;
};

}  // namespace zentrix
