#pragma once
// Threads inside one LAPACK or BLAS call. oneMKL's OpenMP layer can run one large
// decomposition or product on several threads; the system's LAPACK on BLIS runs every
// call on the calling thread, and there a team is always the calling thread alone.
#include <cstddef>

#include "engine/free_cores.hpp"

namespace zentrix {

// Pair matrices of at least this many elements (256 x 256: a pair whose outer bonds
// are 128) may be decomposed by a team; below it a team costs more than it saves.
inline constexpr size_t kTeamDecompositionMinElements = 65536;

// Products of at least this many multiply-adds (128 x 128 by 128 x 128) may run on a team:
// a merge of a pair whose bonds are 256 took 1.8 ms on one thread, where a team's start
// costs some microseconds.
inline constexpr size_t kTeamProductMinMultiplyAdds = size_t{1} << 21;

// Whether the linked LAPACK can run one call on several threads.
bool LapackRunsTeams();

// While it lives, the LAPACK and BLAS calls of the constructing thread run on a team of
// Size() threads. The team is 1 when `work` (the call's elements or multiply-adds) is
// below `minWork`, where the LAPACK has no teams, inside an OpenMP parallel region, or
// when `allowed` (the caller's OpenMP thread count: the run's threads, or a shot worker's
// share) is 1; otherwise at most `allowed`, the threads beyond the caller's own being
// SpareThreads.
class LapackThreadTeam {
 public:
  LapackThreadTeam(size_t allowed, size_t work, size_t minWork = kTeamDecompositionMinElements);
  ~LapackThreadTeam();
  LapackThreadTeam(const LapackThreadTeam&) = delete;
  LapackThreadTeam& operator=(const LapackThreadTeam&) = delete;
  size_t Size() const { return 1 + extra_.Count(); }

 private:
  SpareThreads extra_;
  int previous_ = 0;
};

// The team for one decomposition of `elements` elements or one product of `multiplyAdds`
// multiply-adds on the calling thread, whose OpenMP count (the run's threads, or a shot
// worker's share) bounds it.
LapackThreadTeam DecompositionTeam(size_t elements);
LapackThreadTeam ProductTeam(size_t multiplyAdds);

// The threads beyond the callers' own that teams hold now, process-wide.
size_t LapackTeamExtraThreads();

}  // namespace zentrix
