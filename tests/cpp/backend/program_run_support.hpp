#pragma once
// Program files for the tests of OpenQASM program runs, written to a fresh
// temporary folder that is removed again.
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/backend_v2.hpp"
#include "backend/run_request.hpp"

namespace zentrix::testing {

class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / ("zentrix_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file) << text;
    return file.string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// q[0] is measured into b half the time as 1; q[1] follows b through a value
// read after the measurement, so the output register reads 00 or 11.
inline const char* const kFollowerProgram = R"(OPENQASM 3;
include "stdgates.inc";
qubit[2] q;
bit b;
output bit[2] res;
h q[0];
b = measure q[0];
float[64] f = b;
rx(f * pi) q[1];
res[0] = measure q[0];
res[1] = measure q[1];
)";

inline RunRequest ProgramRunOptions(uint64_t shots) {
  RunRequest options;
  options.shots = shots;
  options.double_precision = true;
  return options;
}

}  // namespace zentrix::testing
