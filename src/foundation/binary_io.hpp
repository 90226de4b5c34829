#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>

namespace zentrix {

// Primitive items of the system-state file, written back to back without padding,
// in host (little-endian) byte order:
//   string     8-byte length n, the n characters, one zero byte
//   scalar     the 4 or 8 bytes of the value as held in memory
//   byte block exactly the given bytes, no length prefix
// Every operation checks the stream afterwards; on failure (failbit or badbit) it
// closes the stream and throws RunTimeError "Error writing to file." or
// "Error reading from file". A stream that had already failed fails at once.

// Plain C++17 (no concepts): CUDA sources of the GPU engine include this header too.
template <class T>
inline constexpr bool kIsBinaryScalar =
    std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8);

[[noreturn]] void FailWrite(std::ofstream& out);
[[noreturn]] void FailRead(std::ifstream& in);

inline void CheckWrite(std::ofstream& out) {
  if (out.fail()) FailWrite(out);
}
inline void CheckRead(std::ifstream& in) {
  if (in.fail()) FailRead(in);
}

void WriteBinaryString(std::ofstream& out, const std::string& text);
// A string is read back up to its first zero byte. A damaged length never causes
// an allocation larger than the bytes actually present plus one bounded chunk.
std::string ReadBinaryString(std::ifstream& in);

void WriteBinaryBytes(std::ofstream& out, const void* bytes, uint64_t count);
void ReadBinaryBytes(std::ifstream& in, void* destination, uint64_t count);

template <class T>
void WriteBinaryValue(std::ofstream& out, const T value) {
  static_assert(kIsBinaryScalar<T>, "a 4- or 8-byte number");
  out.write(reinterpret_cast<const char*>(&value), sizeof(T));
  CheckWrite(out);
}

template <class T>
T ReadBinaryValue(std::ifstream& in) {
  static_assert(kIsBinaryScalar<T>, "a 4- or 8-byte number");
  T value{};
  in.read(reinterpret_cast<char*>(&value), sizeof(T));
  CheckRead(in);
  return value;
}

// Staging memory for tensor data on its way between a device and a file; not cleared.
// Throws RunTimeError "Unable to allocate memory." when the heap has none.
void* AllocateFileBuffer(uint64_t byte_count);
void FreeFileBuffer(void* buffer);

struct FileBufferRelease {
  void operator()(void* buffer) const { FreeFileBuffer(buffer); }
};
// Owning form for callers that want the release tied to a scope.
using FileBuffer = std::unique_ptr<void, FileBufferRelease>;
inline FileBuffer MakeFileBuffer(uint64_t byte_count) {
  return FileBuffer(AllocateFileBuffer(byte_count));
}

}  // namespace zentrix
