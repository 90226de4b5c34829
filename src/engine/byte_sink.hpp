#pragma once
#include <cstdint>
#include <fstream>

namespace zentrix {

// Where the writer of an engine's saved state puts its bytes: a snapshot block or
// a file stream.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // One unsigned 64-bit value.
  virtual void WriteValue(uint64_t value) = 0;
  virtual void WriteBytes(const void* bytes, uint64_t count) = 0;
};

// A block of a known capacity, filled from its first byte; the writer has sized it,
// so writing past the end is a programming error (std::logic_error).
class BlockByteSink final : public ByteSink {
 public:
  BlockByteSink(void* block, uint64_t capacity);
  void WriteValue(uint64_t value) override;
  void WriteBytes(const void* bytes, uint64_t count) override;
  uint64_t BytesWritten() const { return written_; }

 private:
  unsigned char* block_;
  uint64_t capacity_;
  uint64_t written_ = 0;
};

// An output stream, through the binary file helpers: a failed write closes the
// stream and raises "Error writing to file.".
class StreamByteSink final : public ByteSink {
 public:
  explicit StreamByteSink(std::ofstream& out) : out_(out) {}
  void WriteValue(uint64_t value) override;
  void WriteBytes(const void* bytes, uint64_t count) override;

 private:
  std::ofstream& out_;
};

}  // namespace zentrix
