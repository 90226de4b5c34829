/*
 * Tests CreateDirectoryIfMissing, which takes a path whose last component is a file name and
 * creates every directory before it. Each test works under a fresh directory that mkdtemp makes in
 * SetUp and TearDown removes whole, and At joins relative paths onto it. The cases cover nested
 * creation, paths already present, doubled and trailing slashes, an empty or bare name, a regular
 * file in the way, a component too long to create, and eight threads racing on one deep path.
 */
#include "foundation/file_system.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace zentrix {
namespace {

namespace fs = std::filesystem;

class CreateDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "zentrix_dirs_XXXXXX";
    // mkdtemp rewrites the XXXXXX inside pattern's own buffer, so root_ is read from pattern only
    // after the call has succeeded.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string At(const std::string& relative) const { return (root_ / relative).string(); }

  fs::path root_;
};

TEST_F(CreateDirectory, CreatesEveryDirectoryBeforeTheFileName) {
  EXPECT_TRUE(CreateDirectoryIfMissing(At("out/run1/counts.txt")));
  EXPECT_TRUE(fs::is_directory(At("out/run1")));
  // Only directories are made; the last component, counts.txt, is taken as a file name and is
  // never created.
  EXPECT_FALSE(fs::exists(At("out/run1/counts.txt")));

  // Present directories are fine; a trailing '/' names a directory only.
  EXPECT_TRUE(CreateDirectoryIfMissing(At("out/run1/again.txt")));
  // The empty component between the two slashes is passed over, so deep//a/b/ comes out as
  // deep/a/b.
  EXPECT_TRUE(CreateDirectoryIfMissing(At("deep//a/b/")));
  EXPECT_TRUE(fs::is_directory(At("deep/a/b")));

  // Neither an empty path nor a bare name has a directory part, so both succeed with nothing to
  // make, and the bare name must not appear in the working directory.
  EXPECT_TRUE(CreateDirectoryIfMissing(""));
  EXPECT_TRUE(CreateDirectoryIfMissing("zentrix_bare_file_name.txt"));
  EXPECT_FALSE(fs::exists("zentrix_bare_file_name.txt"));
}

TEST_F(CreateDirectory, RefusesAFileWhereADirectoryBelongs) {
  std::ofstream(At("plain")) << "x";
  // plain is a regular file, so the walk fails there and must not go on to create sub.
  EXPECT_FALSE(CreateDirectoryIfMissing(At("plain/sub/counts.txt")));
  EXPECT_FALSE(fs::exists(At("plain/sub")));
}

TEST_F(CreateDirectory, ReportsADirectoryThatCannotBeMade) {
  // A component longer than any file system accepts cannot be created, even by root.
  const std::string too_long(300, 'n');
  // made is created first and then the 300-character component fails; the call must return false
  // rather than throw.
  EXPECT_FALSE(CreateDirectoryIfMissing(At("made/" + too_long + "/f.txt")));
  EXPECT_TRUE(fs::is_directory(At("made")));  // what was made before the failure stays
}

TEST_F(CreateDirectory, ConcurrentCallersForTheSamePathAllSucceed) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 40; ++round) {
    // Each round uses a new root, so all threads race to create the same six fresh directories
    // instead of finding them left by an earlier round.
    const std::string path = At("r" + std::to_string(round).append("/a/b/c/d/e/file.txt"));
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        ++ready;
        // Each thread spins until all eight have started, so their calls overlap and each may find
        // a directory appearing under it.
        while (ready.load() < kThreads) {
        }
        if (!CreateDirectoryIfMissing(path)) ++failures;
      });
    for (auto& thread : threads) thread.join();
    // ASSERT stops the test at the first round with a failure and prints that round's path.
    ASSERT_EQ(failures.load(), 0) << path;
  }
}

}  // namespace
}  // namespace zentrix
