// Teams of threads for large decompositions, products and loops: never more threads than free cores.
#include <gtest/gtest.h>
#include <sched.h>

#include <random>

#include "engine/free_cores.hpp"
#include "engine/lapack_svd.hpp"
#include "engine/lapack_threads.hpp"
#include "engine/matrix_product.hpp"
#include "engine/reference_svd.hpp"

namespace zentrix::testing {
namespace {

// Four cores, of which the test allows 1 and 3; the "cpu" total line is not a core.
const char* kProcStat =
    "cpu  900 0 900 900 0 0 0 0 0 0\n"
    "cpu0 100 0 100 800 0 0 0 0 0 0\n"
    "cpu1 200 5 100 600 40 1 2 3 7 0\n"
    "cpu2 100 0 100 800 0 0 0 0 0 0\n"
    "cpu3 50 0 50 900 0 0 0 0 0 0\n"
    "intr 12345\n";

TEST(FreeCores, ReadsTheAllowedCoresLines) {
  const CoreTicks ticks = ParseCoreTicks(kProcStat, {1, 3});
  EXPECT_EQ(ticks.cores, 2u);
  EXPECT_EQ(ticks.idle, 600u + 40u + 900u);
  EXPECT_EQ(ticks.total, (200u + 5 + 100 + 600 + 40 + 1 + 2 + 3) + (50u + 50 + 900));
  EXPECT_EQ(ParseCoreTicks(kProcStat, {7}).cores, 0u);
}

TEST(FreeCores, ReadsTheProcessTicksAfterItsName) {
  EXPECT_EQ(ParseOwnTicks("42 (py thon) x) R 1 2 3 4 5 6 7 8 9 10 250 31 0 0 20 0 1"), 281u);
  EXPECT_EQ(ParseOwnTicks("42 (short"), 0u);
  EXPECT_EQ(ParseOwnTicks("42 (a) R 1 2"), 0u);
}

TEST(FreeCores, CountsIdleAndOwnTimeInWholeCoresWithinTheAllowed) {
  struct Case {
    uint64_t idle, own, total;  // changes over the window, 4 allowed cores of 100 ticks each
    size_t free;
  };
  for (const Case& c : std::vector<Case>{{400, 0, 400, 4},   // idle machine
                                         {0, 0, 400, 1},     // all busy: the caller's own thread
                                         {0, 100, 400, 1},   // busy, the process itself on one core
                                         {150, 200, 400, 3},  // our team of two on 3.5 free cores
                                         {170, 0, 400, 1},   // a second core idle under 3/4 of the time
                                         {180, 0, 400, 2},   // ... and over
                                         {400, 300, 400, 4},  // never more than the allowed
                                         {0, 0, 0, 1}}) {    // no tick in the window
    const CoreTicks earlier{1000, 5000, 70, 4};
    const CoreTicks later{1000 + c.idle, 5000 + c.total, 70 + c.own, 4};
    EXPECT_EQ(FreeCoresBetween(earlier, later), c.free) << c.idle << " " << c.own << " " << c.total;
  }
}

size_t AllowedCoreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  return static_cast<size_t>(CPU_COUNT(&set));
}

TEST(LapackThreadTeam, TeamsTogetherNeverOutnumberTheFreeCores) {
  const size_t before = LapackTeamExtraThreads();
  const size_t free = FreeCoresNow();
  EXPECT_GE(free, 1u);
  EXPECT_LE(free, AllowedCoreCount());
  {
    const LapackThreadTeam small(8, kTeamDecompositionMinElements - 1);
    const LapackThreadTeam single(1, kTeamDecompositionMinElements);
    EXPECT_EQ(small.Size(), 1u);
    EXPECT_EQ(single.Size(), 1u);
    const LapackThreadTeam smallProduct = ProductTeam(kTeamProductMinMultiplyAdds - 1);
    EXPECT_EQ(smallProduct.Size(), 1u);
    const LapackThreadTeam first(64, kTeamDecompositionMinElements);
    const LapackThreadTeam second(64, kTeamDecompositionMinElements);
    const SpareThreads loop(64);
    const size_t extra = (first.Size() - 1) + (second.Size() - 1) + loop.Count();
    // FreeCoresNow answers from its last reading for 0.2 s; the teams may only shrink it.
    EXPECT_LE(extra, std::max<size_t>(FreeCoresNow(), 1) - 1);
    if (!LapackRunsTeams()) {
      EXPECT_EQ(first.Size() + second.Size(), 2u);
    }
    EXPECT_EQ(LapackTeamExtraThreads(), before + extra);
  }
  EXPECT_EQ(LapackTeamExtraThreads(), before);
}

TEST(LapackThreadTeam, DecompositionInATeamMatchesEigen) {
  std::mt19937_64 rng(3);
  std::normal_distribution<double> normal;
  ComplexMatrix<double> a(256, 256);
  for (Eigen::Index i = 0; i < a.size(); ++i) a.data()[i] = {normal(rng), normal(rng)};
  const Eigen::VectorXd reference = EigenDivideAndConquerSingularValues(a);
  const LapackThreadTeam team(4, static_cast<size_t>(a.size()));
  ThinSvd<double> svd;
  ASSERT_TRUE(DivideAndConquerThinSvd<double>(a, svd));
  EXPECT_LT((svd.values - reference).cwiseAbs().maxCoeff(), 1e-10);
  const ComplexMatrix<double> back = svd.u * svd.values.asDiagonal() * svd.v.adjoint();
  EXPECT_LT((back - a).cwiseAbs().maxCoeff(), 1e-10);
}

TEST(LapackThreadTeam, ProductOnATeamMatchesEigen) {
  // 160 x 144 by 144 x 176: past the team's threshold, and no multiple of a kernel's block.
  std::mt19937_64 rng(5);
  std::normal_distribution<double> normal;
  ComplexMatrix<double> a(160, 144);
  ComplexMatrix<double> b(144, 176);
  for (Eigen::Index i = 0; i < a.size(); ++i) a.data()[i] = {normal(rng), normal(rng)};
  for (Eigen::Index i = 0; i < b.size(); ++i) b.data()[i] = {normal(rng), normal(rng)};
  ASSERT_GE(size_t{160} * 144 * 176, kTeamProductMinMultiplyAdds);
  const ComplexMatrix<double> reference = a.lazyProduct(b);
  ComplexMatrix<double> product;
  MultiplyInto(a, b, product);
  EXPECT_LT((product - reference).cwiseAbs().maxCoeff(), 1e-11);
  MultiplyInto(a, b, product, true);
  EXPECT_LT((product - 2.0 * reference).cwiseAbs().maxCoeff(), 1e-11);
}

}  // namespace
}  // namespace zentrix::testing
