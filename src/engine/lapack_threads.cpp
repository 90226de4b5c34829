#include "engine/lapack_threads.hpp"

#include <omp.h>

#ifdef ZENTRIX_LAPACK_TEAMS
// oneMKL's service call (mkl_service.h; the wheel ships no headers): the calling
// thread's team size, 0 for the library's default; returns the previous setting.
extern "C" int MKL_Set_Num_Threads_Local(int threads);
extern "C" void MKL_Set_Num_Threads(int threads);
#endif

namespace zentrix {

namespace {

#ifdef ZENTRIX_LAPACK_TEAMS
// oneMKL's own default is every OpenMP thread; a call made outside any team (the
// process's other users of the library included) stays on its calling thread, as with
// the sequential layer. Set once, when the library is loaded.
const bool kOneThreadOutsideTeams = [] {
  MKL_Set_Num_Threads(1);
  return true;
}();
#endif

}  // namespace

bool LapackRunsTeams() {
#ifdef ZENTRIX_LAPACK_TEAMS
  return true;
#else
  return false;
#endif
}

LapackThreadTeam::LapackThreadTeam(size_t allowed, size_t work, size_t minWork)
    : extra_(LapackRunsTeams() && allowed > 1 && work >= minWork && !omp_in_parallel() ? allowed - 1 : 0) {
#ifdef ZENTRIX_LAPACK_TEAMS
  previous_ = MKL_Set_Num_Threads_Local(static_cast<int>(Size()));
#endif
}

LapackThreadTeam::~LapackThreadTeam() {
#ifdef ZENTRIX_LAPACK_TEAMS
  MKL_Set_Num_Threads_Local(previous_);
#endif
}

LapackThreadTeam DecompositionTeam(size_t elements) {
  return LapackThreadTeam(static_cast<size_t>(omp_get_max_threads()), elements, kTeamDecompositionMinElements);
}

LapackThreadTeam ProductTeam(size_t multiplyAdds) {
  return LapackThreadTeam(static_cast<size_t>(omp_get_max_threads()), multiplyAdds, kTeamProductMinMultiplyAdds);
}

size_t LapackTeamExtraThreads() { return SpareThreads::Held(); }

}  // namespace zentrix
