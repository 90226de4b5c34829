/*
 * Implements the two byte sinks. The block sink copies into memory the writer has sized and counts
 * what it has written; the stream sink hands each write to the binary file helpers.
 */
#include "engine/byte_sink.hpp"

#include <cstring>
#include <stdexcept>

#include "foundation/binary_io.hpp"

namespace zentrix {

BlockByteSink::BlockByteSink(void* block, uint64_t capacity)
    : block_(static_cast<unsigned char*>(block)), capacity_(capacity) {}

void BlockByteSink::WriteValue(uint64_t value) { WriteBytes(&value, sizeof(value)); }

void BlockByteSink::WriteBytes(const void* bytes, uint64_t count) {
  // Subtracting cannot overflow, since written never exceeds capacity.
  if (count > capacity_ - written_) throw std::logic_error("Snapshot block smaller than the state written to it");
  if (count == 0) return;
  std::memcpy(block_ + written_, bytes, count);
  written_ += count;
}

void StreamByteSink::WriteValue(uint64_t value) { WriteBinaryValue<uint64_t>(out_, value); }

void StreamByteSink::WriteBytes(const void* bytes, uint64_t count) { WriteBinaryBytes(out_, bytes, count); }

}  // namespace zentrix
