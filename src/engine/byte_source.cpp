/*
 * Reads saved engine state within a known bound. ByteSource checks each request against the bytes
 * left before a subclass copies anything, then lowers that count. A block's bound is its first
 * value; a stream's runs from its current position to its end.
 */
#include "engine/byte_source.hpp"

#include <cstring>

#include "engine/engine_state_format.hpp"
#include "foundation/binary_io.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// Seeks to the end and back; a failed tellg or an end before the start fails the read.
uint64_t StreamBytesLeft(std::ifstream& in) {
  CheckRead(in);
  const std::streampos start = in.tellg();
  if (start == std::streampos(-1)) FailRead(in);
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.seekg(start);
  CheckRead(in);
  if (end == std::streampos(-1) || end < start) FailRead(in);
  return static_cast<uint64_t>(end - start);
}

}  // namespace

void ByteSource::Require(uint64_t count) {
  if (count > left_) FailShort();
}

void ByteSource::RequireItems(uint64_t count, uint64_t itemBytes) {
  // Dividing cannot wrap as multiplying count by itemBytes could: 10 items of 8 bytes with 79 left
  // gives 79 / 8 = 9, so the request is refused.
  if (itemBytes != 0 && count > left_ / itemBytes) FailShort();
}

uint64_t ByteSource::ReadValue() {
  Require(sizeof(uint64_t));
  const uint64_t value = TakeValue();
  left_ -= sizeof(uint64_t);
  return value;
}

void ByteSource::ReadBytes(void* destination, uint64_t count) {
  Require(count);
  if (count == 0) return;
  TakeBytes(destination, count);
  left_ -= count;
}

// The cursor starts at the block's first byte, so the total is also the first value a reader gets
// back.
BlockByteSource::BlockByteSource(const void* block)
    : ByteSource([block] {
        uint64_t total;
        std::memcpy(&total, block, sizeof(total));
        return total;
      }()),
      cursor_(static_cast<const unsigned char*>(block)) {}

void BlockByteSource::FailShort() { throw RunTimeError(kEngineStateInconsistent); }

uint64_t BlockByteSource::TakeValue() {
  uint64_t value;
  TakeBytes(&value, sizeof(value));
  return value;
}

void BlockByteSource::TakeBytes(void* destination, uint64_t count) {
  std::memcpy(destination, cursor_, count);
  cursor_ += count;
}

StreamByteSource::StreamByteSource(std::ifstream& in) : ByteSource(StreamBytesLeft(in)), in_(in) {}

void StreamByteSource::FailShort() { FailRead(in_); }

uint64_t StreamByteSource::TakeValue() { return ReadBinaryValue<uint64_t>(in_); }

void StreamByteSource::TakeBytes(void* destination, uint64_t count) { ReadBinaryBytes(in_, destination, count); }

}  // namespace zentrix
