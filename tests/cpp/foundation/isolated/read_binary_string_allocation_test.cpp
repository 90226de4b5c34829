// Replaces the global operator new to record the largest single request, so it runs
// in a binary of its own rather than in the shared test program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "foundation/binary_io.hpp"
#include "foundation/exceptions.hpp"

namespace {

thread_local bool recording = false;
thread_local std::size_t largest_request = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (recording && size > largest_request) largest_request = size;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
// The replacements pair malloc with free; gcc, which takes operator new for the
// library's own, sees free meet a block of new where it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace zentrix {
namespace {

TEST(ReadBinaryString, DamagedLengthAllocatesNoMoreThanOneChunk) {
  std::string pattern = std::filesystem::temp_directory_path() / "zentrix_alloc_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string path = pattern + "/state.bin";
  const std::size_t one_chunk = std::size_t{1} << 20;

  for (uint64_t length : {uint64_t{1} << 63, ~uint64_t{0}, uint64_t{1} << 40, uint64_t{1} << 30}) {
    SCOPED_TRACE(length);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      WriteBinaryValue<uint64_t>(out, length);
      WriteBinaryBytes(out, "abcdefgh", 8);
    }
    std::ifstream in(path, std::ios::binary);
    largest_request = 0;
    recording = true;
    std::string message;
    try {
      ReadBinaryString(in);
    } catch (const RunTimeError& error) {
      message = error.what();
    }
    recording = false;
    EXPECT_EQ(message, "Error reading from file");
    EXPECT_FALSE(in.is_open());
    EXPECT_LE(largest_request, one_chunk);
  }

  // A sound string of a few bytes asks for little more than its own size.
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WriteBinaryString(out, std::string(100, 'q'));
  }
  std::ifstream in(path, std::ios::binary);
  largest_request = 0;
  recording = true;
  const std::string text = ReadBinaryString(in);
  recording = false;
  EXPECT_EQ(text, std::string(100, 'q'));
  EXPECT_LE(largest_request, 1024u);
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace zentrix
