#pragma once
#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <exception>

#include "engine/free_cores.hpp"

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

// From this many elements on (a pair of four components of 256 x 256: the gate, the
// bond scalings and the copies around a cap-256 decomposition) a loop also runs on a
// team, of the calling thread and SpareThreads only: on an idle machine it gains, on a
// busy one no team starts.
inline constexpr size_t kSpareThreadsWorkThreshold = size_t{1} << 18;

// Runs body(i) for every i below n, as an OpenMP team with the default static
// split (thread t takes a contiguous block, the first n mod T threads one item
// more) when the loop touches at least kParallelWorkThreshold elements, or
// kSpareThreadsWorkThreshold where cores are free. A team has at most n threads
// and at most the calling thread's OpenMP count.
// An exception cannot leave a parallel region, so the first one thrown by body
// (an allocation failure) is kept and rethrown once the team has joined.
template <class Body>
void ParallelFor(size_t n, size_t elementsTouched, Body&& body) {
  // Threads beyond the item count would only wait at the barrier: they are not started.
  const size_t wanted = std::min<size_t>(n, static_cast<size_t>(omp_get_max_threads()));
  const bool large = elementsTouched >= kParallelWorkThreshold;
  const bool spareOnly = !large && elementsTouched >= kSpareThreadsWorkThreshold && !omp_in_parallel();
  const SpareThreads spare(spareOnly && wanted > 1 ? wanted - 1 : 0);
  const int team = static_cast<int>(large ? wanted : 1 + spare.Count());
  if (team < 2) {
    for (size_t i = 0; i < n; ++i) body(i);
    return;
  }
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
