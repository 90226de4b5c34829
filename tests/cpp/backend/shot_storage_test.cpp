// Where each shot goes: the result's outcome list, up to its limit, and the
// lines of the measurement data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "backend/result.hpp"
#include "backend/shot_storage.hpp"

namespace zentrix {
namespace {

// MeasurementLine gives the outcome followed by the real and imaginary parts in scientific
// notation with eight digits after the point; 0.5 becomes 5.00000000e-01, and 1e-120 keeps its
// three-digit exponent. When the last argument is false, only the outcome is written.
TEST(ShotStorage, LineFormat) {
  EXPECT_EQ(detail::MeasurementLine("0110", {0.5, -0.25}, true), "0110 5.00000000e-01 -2.50000000e-01");
  EXPECT_EQ(detail::MeasurementLine("1", {0.70710678118654757, 1e-120}, true), "1 7.07106781e-01 1.00000000e-120");
  EXPECT_EQ(detail::MeasurementLine("0110", {0.5, -0.25}, false), "0110");
}

TEST(ShotStorage, FileGetsEveryShotTheResultItsLimit) {
  // The process id in the name keeps test processes that run at the same time from sharing one
  // file.
  const auto path =
      std::filesystem::temp_directory_path() / ("zentrix_shot_storage_" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream prior(path);
    prior << "kept\n";
  }
  Result result;
  // With a limit of 2, the result keeps only the first two outcomes, while the file still gets all
  // three lines.
  result.SetStoredShotLimit(2);
  std::mutex fileMutex;
  {
    // The file is opened for appending, so the "kept" line written above stays at the head of the
    // expected text.
    std::ofstream stream(path, std::ios::app);
    MeasurementDataFile file{stream, fileMutex, true};
    // Passing a file makes the storage ask for amplitudes; compare the nullptr case at the end.
    ShotStorage storage(result, &file);
    EXPECT_TRUE(storage.NeedsAmplitude());
    storage.Store("01", {0.5, 0.0});
    storage.Store("10", {0.0, -0.5});
    storage.Store("11", {1.0, 0.0});
  }
  // The inner scope has closed the stream, so every line has been flushed before it is read back.
  std::ifstream written(path);
  std::stringstream text;
  text << written.rdbuf();
  EXPECT_EQ(text.str(),
            "kept\n"
            "01 5.00000000e-01 0.00000000e+00\n"
            "10 0.00000000e+00 -5.00000000e-01\n"
            "11 1.00000000e+00 0.00000000e+00\n");
  EXPECT_EQ(result.get_memory(), (std::vector<std::string>{"01", "10"}));
  std::filesystem::remove(path);

  ShotStorage withoutFile(result, nullptr);
  EXPECT_FALSE(withoutFile.NeedsAmplitude());
}

}  // namespace
}  // namespace zentrix
