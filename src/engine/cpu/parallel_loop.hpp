#pragma once
#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <exception>

namespace zentrix {

// Below this many matrix elements touched in all, a loop runs on the calling
// thread. The loops split a pair's two or four components, so a team gains at
// most a few times on work that is small beside the pair's decomposition, while
// its start, its barrier and its spinning threads cost the most when other
// processes hold the cores (brickwork at cap 64-128 on a busy 8-core machine
// took 1.2-1.7 times as long with 8 threads as with one at 2^14). At 2^22 (a
// pair of bond 1024) the gate path stays on one thread at every usual cap and
// only large readouts and imports start a team.
inline constexpr size_t kParallelWorkThreshold = size_t{1} << 22;

// Runs body(i) for every i below n, as an OpenMP team with the default static
// split (thread t takes a contiguous block, the first n mod T threads one item
// more) when the loop touches at least kParallelWorkThreshold elements.
// An exception cannot leave a parallel region, so the first one thrown by body
// (an allocation failure) is kept and rethrown once the team has joined.
template <class Body>
void ParallelFor(size_t n, size_t elementsTouched, Body&& body) {
  if (n < 2 || elementsTouched < kParallelWorkThreshold) {
    for (size_t i = 0; i < n; ++i) body(i);
    return;
  }
  // Threads beyond the item count would only wait at the barrier: they are not started.
  const int team = static_cast<int>(std::min<size_t>(n, static_cast<size_t>(omp_get_max_threads())));
  std::exception_ptr failure;
#pragma omp parallel for schedule(static) num_threads(team)
  for (size_t i = 0; i < n; ++i) {
    try {
      body(i);
    } catch (...) {
#pragma omp critical(zentrix_parallel_failure)
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zentrix
