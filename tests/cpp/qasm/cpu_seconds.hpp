#pragma once
// The CPU seconds this process has spent, its threads together: a bound on the
// work a test does that other processes sharing the cores do not move, as they
// move the time on the wall.
#include <ctime>

namespace zentrix::qasm_test {

inline double ProcessCpuSeconds() {
  timespec spent{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
  return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) * 1e-9;
}

}  // namespace zentrix::qasm_test
