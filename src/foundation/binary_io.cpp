#include "foundation/binary_io.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

// Characters of a stored string are read in pieces of this size, so a damaged length
// costs no more memory than the bytes really present plus one piece.
constexpr uint64_t kStringChunkBytes = uint64_t{1} << 20;

constexpr uint64_t kLargestStreamCount =
    static_cast<uint64_t>(std::numeric_limits<std::streamsize>::max());

}  // namespace

void FailWrite(std::ofstream& out) {
  out.close();
  throw RunTimeError("Error writing to file.");
}

void FailRead(std::ifstream& in) {
  in.close();
  throw RunTimeError("Error reading from file");
}

void WriteBinaryString(std::ofstream& out, const std::string& text) {
  WriteBinaryValue<uint64_t>(out, text.size());
  // c_str() supplies the terminating zero byte with the characters.
  out.write(text.c_str(), static_cast<std::streamsize>(text.size() + 1));
  CheckWrite(out);
}

std::string ReadBinaryString(std::ifstream& in) {
  const uint64_t length = ReadBinaryValue<uint64_t>(in);
  // Length plus terminator would wrap: no file holds that many bytes.
  if (length == std::numeric_limits<uint64_t>::max()) FailRead(in);
  uint64_t remaining = length + 1;

  std::string text;
  std::vector<char> chunk;
  bool terminated = false;
  try {
    chunk.resize(static_cast<std::size_t>(std::min(remaining, kStringChunkBytes)));
    while (remaining > 0) {
      const uint64_t count = std::min(remaining, kStringChunkBytes);
      in.read(chunk.data(), static_cast<std::streamsize>(count));
      CheckRead(in);
      remaining -= count;
      if (terminated) continue;  // the bytes after the first zero are skipped
      const void* zero = std::memchr(chunk.data(), 0, count);
      const auto kept = zero ? static_cast<const char*>(zero) - chunk.data()
                             : static_cast<std::ptrdiff_t>(count);
      text.append(chunk.data(), static_cast<std::size_t>(kept));
      terminated = zero != nullptr;
    }
  } catch (const std::bad_alloc&) {
    throw RunTimeError("Insufficient memory.");
  }
  // Without a zero byte the last stored byte sits where the terminator belongs.
  if (!terminated) text.resize(static_cast<std::size_t>(length));
  return text;
}

void WriteBinaryBytes(std::ofstream& out, const void* bytes, uint64_t count) {
  if (count > kLargestStreamCount) FailWrite(out);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  CheckWrite(out);
}

void ReadBinaryBytes(std::ifstream& in, void* destination, uint64_t count) {
  if (count > kLargestStreamCount) FailRead(in);
  in.read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
  CheckRead(in);
}

void* AllocateFileBuffer(uint64_t byte_count) {
  // No heap hands out more than PTRDIFF_MAX bytes; ask only for what can exist.
  void* buffer = byte_count <= static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())
                     ? std::malloc(static_cast<std::size_t>(std::max<uint64_t>(byte_count, 1)))
                     : nullptr;
  if (buffer == nullptr) throw RunTimeError("Unable to allocate memory.");
  return buffer;
}

void FreeFileBuffer(void* buffer) { std::free(buffer); }

}  // namespace zentrix
