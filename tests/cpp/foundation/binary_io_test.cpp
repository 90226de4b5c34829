/*
 * Tests the binary file helpers against exact bytes. A scalar is written as its raw bytes, which
 * the expectations give in little-endian order, and a string as an 8-byte length, its characters
 * and one zero byte. Reading a string returns the text up to its first zero byte but always
 * consumes the stored length plus the terminator slot, so following items stay aligned. A failed
 * read or write throws RunTimeError with a fixed message, and in the cases checked the stream is
 * left closed. Each test works in a fresh temporary directory made in SetUp and removed in
 * TearDown.
 */
#include "foundation/binary_io.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

using Bytes = std::vector<unsigned char>;

class BinaryIo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in the buffer in place with the name it created, so
    // pattern holds the directory's real path after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrix_binary_io_XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    path_ = (directory_ / "state.bin").string();
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Reads the whole file as bytes; istreambuf_iterator keeps zero bytes and does no newline
  // translation.
  Bytes FileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces the file's contents, truncating first, so each case starts from exactly these bytes.
  void SetFileBytes(const Bytes& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::ifstream OpenForReading() const { return std::ifstream(path_, std::ios::binary); }

  std::filesystem::path directory_;
  std::string path_;
};

// Low byte first: LittleEndian(3) gives 3 followed by seven zeros, and width 4 would give 3, 0, 0,
// 0.
Bytes LittleEndian(uint64_t value, int width = 8) {
  Bytes bytes;
  for (int k = 0; k < width; ++k) bytes.push_back(static_cast<unsigned char>(value >> (8 * k)));
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Passes only if the call throws RunTimeError with exactly this text; another exception type
// escapes and fails the test.
template <class Call>
void ExpectFailure(Call call, const char* message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), message);
  }
}

TEST_F(BinaryIo, ItemsAreEncodedByteExactAndReadBack) {
  const unsigned char block[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00};
  {
    // The writer lives in its own scope, so it is flushed and closed before the file is read back.
    std::ofstream out(path_, std::ios::binary);
    WriteBinaryString(out, "abc");
    WriteBinaryString(out, "");
    WriteBinaryValue<int32_t>(out, 5);
    WriteBinaryValue<int64_t>(out, 1);
    WriteBinaryValue<double>(out, 1.0);
    WriteBinaryValue<uint64_t>(out, 0x0102030405060708u);
    WriteBinaryValue<int32_t>(out, -2);
    WriteBinaryBytes(out, block, sizeof block);
    WriteBinaryBytes(out, nullptr, 0);
  }
  // Traced: "abc" is length 3 in eight bytes, the three letters and a zero, 12 bytes in all. The
  // empty string is eight zero length bytes and its zero terminator, nine zeros. -2 as int32 is FE
  // FF FF FF, and the zero-length block adds nothing.
  const Bytes expected = Concat({
      {3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0},
      Bytes(9, 0),
      {5, 0, 0, 0},
      {1, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
      {8, 7, 6, 5, 4, 3, 2, 1},
      {0xFE, 0xFF, 0xFF, 0xFF},
      {0xDE, 0xAD, 0xBE, 0xEF, 0x00},
  });
  EXPECT_EQ(FileBytes(), expected);

  std::ifstream in = OpenForReading();
  EXPECT_EQ(ReadBinaryString(in), "abc");
  // Offset 12 shows the terminator was consumed along with the three characters.
  EXPECT_EQ(in.tellg(), 12);
  EXPECT_EQ(ReadBinaryString(in), "");
  EXPECT_EQ(ReadBinaryValue<int32_t>(in), 5);
  EXPECT_EQ(ReadBinaryValue<int64_t>(in), 1);
  EXPECT_EQ(ReadBinaryValue<double>(in), 1.0);
  EXPECT_EQ(ReadBinaryValue<uint64_t>(in), 0x0102030405060708u);
  EXPECT_EQ(ReadBinaryValue<int32_t>(in), -2);
  unsigned char read_block[sizeof block] = {};
  ReadBinaryBytes(in, read_block, sizeof block);
  EXPECT_EQ(std::memcmp(read_block, block, sizeof block), 0);
  // A zero-length read into a null buffer neither fails nor closes the stream, and nothing is left
  // after the block.
  ReadBinaryBytes(in, nullptr, 0);
  EXPECT_TRUE(in.is_open());
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

// The string holds a zero at index 2. Its 8 length bytes, 5 characters and terminator make 14
// bytes, so the file is 5 + 9 + 4 long. The read returns "ab" yet still skips to the int32 that
// follows.
TEST_F(BinaryIo, StringStopsAtItsFirstZeroByteButConsumesAllStoredBytes) {
  {
    std::ofstream out(path_, std::ios::binary);
    WriteBinaryString(out, std::string("ab\0cd", 5));
    WriteBinaryValue<int32_t>(out, 7);
  }
  EXPECT_EQ(FileBytes().size(), 5u + 9u + 4u);
  std::ifstream in = OpenForReading();
  EXPECT_EQ(ReadBinaryString(in), "ab");
  EXPECT_EQ(ReadBinaryValue<int32_t>(in), 7);
}

TEST_F(BinaryIo, LongStringsCrossReadChunks) {
  // 2.5 MiB of letters, so a read spans more than one chunk. In the cut copy the zero lands 5
  // bytes past the first MiB, and the read must still skip the whole stored length to reach the
  // 42.
  const std::size_t mib = std::size_t{1} << 20;
  std::string text(2 * mib + mib / 2, '\0');
  for (std::size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char>('a' + k % 26);
  std::string cut = text;
  cut[mib + 5] = '\0';
  {
    std::ofstream out(path_, std::ios::binary);
    WriteBinaryString(out, text);
    WriteBinaryString(out, cut);
    WriteBinaryValue<int64_t>(out, 42);
  }
  std::ifstream in = OpenForReading();
  EXPECT_EQ(ReadBinaryString(in), text);
  EXPECT_EQ(ReadBinaryString(in), text.substr(0, mib + 5));
  EXPECT_EQ(ReadBinaryValue<int64_t>(in), 42);
}

TEST_F(BinaryIo, StringWithoutTerminatorStaysWithinItsStoredBytes) {
  // Length 3, then w where the zero terminator belongs: the reader returns xyz and consumes that
  // byte anyway, so the following 8 bytes still read as 9.
  SetFileBytes(Concat({LittleEndian(3), {'x', 'y', 'z', 'w'}, LittleEndian(9)}));
  std::ifstream in = OpenForReading();
  EXPECT_EQ(ReadBinaryString(in), "xyz");
  EXPECT_EQ(ReadBinaryValue<int64_t>(in), 9);
}

TEST_F(BinaryIo, ShortFilesFailAndCloseTheStream) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(std::ifstream&)> read;
  };
  auto read_string = [](std::ifstream& in) { ReadBinaryString(in); };
  // Each case ends the file partway through an item; even a string whose characters are all
  // present fails when its terminator byte is absent.
  const Case cases[] = {
      {"empty file, string", {}, read_string},
      {"inside the length", {3, 0, 0}, read_string},
      {"inside the characters", Concat({LittleEndian(3), {'a', 'b'}}), read_string},
      {"terminator missing", Concat({LittleEndian(3), {'a', 'b', 'c'}}), read_string},
      {"inside an 8-byte scalar", {1, 2, 3, 4, 5, 6, 7}, [](std::ifstream& in) { ReadBinaryValue<int64_t>(in); }},
      {"inside a double", {0, 0, 0}, [](std::ifstream& in) { ReadBinaryValue<double>(in); }},
      {"inside a 4-byte scalar", {1, 2, 3}, [](std::ifstream& in) { ReadBinaryValue<int32_t>(in); }},
      {"inside a byte block", {1, 2, 3},
       [](std::ifstream& in) {
         char block[4];
         ReadBinaryBytes(in, block, sizeof block);
       }},
      // A damaged length: the characters are not there, nothing is allocated for them.
      {"length 2^63", Concat({LittleEndian(uint64_t{1} << 63), {'a', 'b', 0}}), read_string},
      {"length 2^64 - 1", Concat({LittleEndian(~uint64_t{0}), {'a', 'b', 0}}), read_string},
      {"length 2^40", Concat({LittleEndian(uint64_t{1} << 40), {'a', 'b', 0}}), read_string},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes(c.bytes);
    std::ifstream in = OpenForReading();
    // Read failures share one message, which lacks the final period that the write message has.
    ExpectFailure([&] { c.read(in); }, "Error reading from file");
    EXPECT_FALSE(in.is_open());
  }
}

TEST_F(BinaryIo, FailedStreamsFailAtTheFirstItem) {
  // The directory missing does not exist, so this stream never opens and the first write fails.
  std::ofstream unopened(directory_ / "missing" / "state.bin", std::ios::binary);
  ExpectFailure([&] { WriteBinaryString(unopened, "abc"); }, "Error writing to file.");

  // A stream already in a failed state is refused before anything is written and is closed
  // afterwards.
  std::ofstream already_failed(path_, std::ios::binary);
  already_failed.setstate(std::ios::failbit);
  ExpectFailure([&] { WriteBinaryValue<int32_t>(already_failed, 5); }, "Error writing to file.");
  EXPECT_FALSE(already_failed.is_open());

  std::ofstream other(path_, std::ios::binary);
  other.setstate(std::ios::badbit);
  ExpectFailure([&] { WriteBinaryBytes(other, "x", 1); }, "Error writing to file.");

  // Valid bytes, an empty string and an 8-byte value, so only the preset failbit makes the read
  // fail.
  SetFileBytes(Concat({LittleEndian(0), {0}, LittleEndian(5)}));
  std::ifstream in = OpenForReading();
  in.setstate(std::ios::failbit);
  ExpectFailure([&] { ReadBinaryString(in); }, "Error reading from file");
  EXPECT_FALSE(in.is_open());

  // Reading from a file that was never opened fails at the first scalar.
  std::ifstream missing(directory_ / "missing.bin", std::ios::binary);
  ExpectFailure([&] { ReadBinaryValue<int64_t>(missing); }, "Error reading from file");
}

TEST_F(BinaryIo, FullDiskFailsTheWrite) {
  // /dev/full opens normally but every write to it fails for lack of space; systems without it
  // skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::ofstream out("/dev/full", std::ios::binary);
  ASSERT_TRUE(out.is_open());
  // Larger than the stream's buffer, so the write reaches the device.
  const std::vector<char> block(1 << 20, 'x');
  ExpectFailure([&] { WriteBinaryBytes(out, block.data(), block.size()); }, "Error writing to file.");
  EXPECT_FALSE(out.is_open());
}

// AllocateFileBuffer returns raw memory that is released with FreeFileBuffer. MakeFileBuffer
// returns an owning handle with a non-null pointer even for size 0. Sizes of 2^63 and 2^64 - 1
// bytes throw instead of returning null.
TEST(FileBuffer, AllocatesAndRefusesImpossibleSizes) {
  void* buffer = AllocateFileBuffer(4096);
  ASSERT_NE(buffer, nullptr);
  // Writes every byte to show that all 4096 are usable.
  std::memset(buffer, 0xAB, 4096);
  FreeFileBuffer(buffer);

  FileBuffer owned = MakeFileBuffer(0);
  EXPECT_NE(owned.get(), nullptr);

  for (uint64_t size : {~uint64_t{0}, uint64_t{1} << 63})
    ExpectFailure([&] { AllocateFileBuffer(size); }, "Unable to allocate memory.");
}

}  // namespace
}  // namespace zentrix
