// The GPU site tensor on the host stand-in, against products worked out on the host.
#include "engine/cuda/cu_qubit_tensor.hpp"
#include "engine/cuda/cu_pair_update.hpp"

#include <gtest/gtest.h>

#include <array>
#include <numbers>
#include <random>

#include "cuda/cuda_test_support.hpp"
#include "dense_reference.hpp"
#include "foundation/exceptions.hpp"
#include "host_leaf.hpp"

namespace zentrix::testing {
namespace {

using cuda_test::HostMatrix;
using cuda_test::ThrownText;

// Device fixture for one site tensor: it builds sites from host matrices, reads them back and
// works out pair updates on the host for comparison.
template <class T>
class CuQubitTensorTest : public cuda_test::DeviceTest<T> {
 protected:
  using Tensor = CuQubitTensor<T>;
  using Host = HostMatrix<T>;

  // Same bounds as kCuStateTolerance: 1e-10 for double and 1e-5 for float.
  static constexpr double kTolerance = std::is_same_v<T, double> ? 1e-10 : 1e-5;

  // A site whose slices are uploaded from the host matrices.
  Tensor Site(const std::vector<Host>& slices) {
    // Each host matrix becomes one device slice, in order, so slice k of the site holds slices[k].
    Tensor site(this->context_.get());
    for (const Host& slice : slices) {
      site.Slices.push_back(
          std::make_unique<CuComplexMatrix<T>>(slice.data(), slice.rows(), slice.cols(), this->context_.get()));
    }
    return site;
  }

  std::vector<Host> Slices(const Tensor& tensor) {
    std::vector<Host> slices;
    for (const auto& slice : tensor.Slices) slices.push_back(this->Read(*slice));
    return slices;
  }

  // Fills the matrix column by column, drawing real and imaginary parts from a standard normal
  // distribution on rng_. A test's matrices therefore depend on the order of its calls.
  Host Random(size_t rows, size_t cols) {
    Host host(rows, cols);
    std::normal_distribution<double> normal;
    for (size_t c = 0; c < cols; ++c)
      for (size_t r = 0; r < rows; ++r) host(r, c) = {static_cast<T>(normal(rng_)), static_cast<T>(normal(rng_))};
    return host;
  }

  CuRealVector<T> Bond(const std::vector<T>& values) {
    CuRealVector<T> bond;
    // Values are appended in order, so index k of the bond holds values[k].
    for (T value : values) bond.Append(value);
    return bond;
  }

  // The pair update of two sites and the bond between them (no outer bonds).
  struct Updated {
    Tensor left;
    CuRealVector<T> bond;
    Tensor right;
  };
  Updated Update(const Tensor& left, const CuRealVector<T>& bond, const Tensor& right,
                 const std::array<std::complex<T>, 16>& effect) {
    // UpdatePair writes the new left site, bond and right site into out, with a cap of 64 passed
    // to it.
    Updated out{Tensor(this->context_.get()), CuRealVector<T>(), Tensor(this->context_.get())};
    UpdatePair<T>({left, bond, right, nullptr, nullptr}, effect, 64, out.left, out.bond, out.right);
    return out;
  }

  // Slice 2a + b of the pair left_a diag(bond) right_b, worked out on the host.
  std::vector<Host> Merged(const Tensor& left, const CuRealVector<T>& bond, const Tensor& right) {
    const auto a = this->Slices(left);
    const auto b = this->Slices(right);
    // The bond as a diagonal matrix, with its value k at (k, k).
    Host lambda = Host::Zero(static_cast<Eigen::Index>(bond.GetSize()), static_cast<Eigen::Index>(bond.GetSize()));
    for (size_t k = 0; k < bond.GetSize(); ++k) lambda(Eigen::Index(k), Eigen::Index(k)) = bond.GetValue(k);
    return {a[0] * lambda * b[0], a[0] * lambda * b[1], a[1] * lambda * b[0], a[1] * lambda * b[1]};
  }

  static Host Effect(const std::array<std::complex<T>, 16>& effect) {
    Host matrix(4, 4);
    // The 16 entries are read row-major: entry row * 4 + col.
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) matrix(row, col) = effect[size_t(row * 4 + col)];
    return matrix;
  }

  static double Distance(const Host& a, const Host& b) {
    // Matrices of different shapes get a distance far above any tolerance, so a wrong shape always
    // fails the check.
    if (a.rows() != b.rows() || a.cols() != b.cols()) return 1e300;
    return (a - b).cwiseAbs().maxCoeff();
  }

  std::mt19937_64 rng_{42};
};

TYPED_TEST_SUITE(CuQubitTensorTest, cuda_test::Precisions);

TYPED_TEST(CuQubitTensorTest, XTwiceRestoresTheSiteAndYExchangesWithPhases) {
  using T = TypeParam;
  const auto s0 = this->Random(2, 3);
  const auto s1 = this->Random(2, 3);
  auto site = this->Site({s0, s1});
  const auto* first = site.Slices[0].get();
  // X exchanges the two slice objects, so the object first at index 0 is then at index 1.
  site.ApplyX();
  EXPECT_EQ(site.Slices[1].get(), first);  // the objects move, not their storage
  site.ApplyX();
  EXPECT_EQ(this->Slices(site)[0], s0);
  EXPECT_EQ(this->Slices(site)[1], s1);
  // Y puts -i times the old slice 1 into slice 0, and i times the old slice 0 into slice 1.
  site.ApplyY();
  const std::complex<T> i(0, 1);
  EXPECT_LT(this->Distance(this->Slices(site)[0], (-i * s1).eval()), this->kTolerance);
  EXPECT_LT(this->Distance(this->Slices(site)[1], (i * s0).eval()), this->kTolerance);
}

TYPED_TEST(CuQubitTensorTest, PhaseGatesScaleSliceOne) {
  using T = TypeParam;
  const auto s0 = this->Random(1, 2);
  const auto s1 = this->Random(1, 2);
  const std::complex<T> i(0, 1);
  // c = 1/sqrt(2), so T scales by (1 + i)/sqrt(2) and Tdg by its conjugate.
  const T c = static_cast<T>(1 / std::numbers::sqrt2);
  const std::pair<void (CuQubitTensor<T>::*)(), std::complex<T>> gates[] = {
      {&CuQubitTensor<T>::ApplyZ, -1},
      {&CuQubitTensor<T>::ApplyS, i},
      {&CuQubitTensor<T>::ApplySdg, -i},
      {&CuQubitTensor<T>::ApplyT, std::complex<T>(c, c)},
      {&CuQubitTensor<T>::ApplyTdg, std::complex<T>(c, -c)}};
  for (const auto& [gate, factor] : gates) {
    auto site = this->Site({s0, s1});
    (site.*gate)();
    // Every phase gate leaves slice 0 unchanged, bit for bit.
    EXPECT_EQ(this->Slices(site)[0], s0);
    EXPECT_LT(this->Distance(this->Slices(site)[1], (factor * s1).eval()), this->kTolerance);
  }
  auto site = this->Site({s0, s1});
  // ApplyPhase(0.3) scales slice 1 by e^{0.3i}.
  site.ApplyPhase(static_cast<T>(0.3));
  EXPECT_LT(this->Distance(this->Slices(site)[1], (std::exp(std::complex<T>(0, T(0.3))) * s1).eval()),
            this->kTolerance);
  site.ApplyPauli('q');  // any other letter does nothing
  site.ApplyPauli('x');
  // Only 'x' acted: slice 1 now holds the untouched s0.
  EXPECT_EQ(this->Slices(site)[1], s0);
}

TYPED_TEST(CuQubitTensorTest, TrivialBondsLeaveSlicesAndOthersScaleThem) {
  using T = TypeParam;
  const auto s0 = this->Random(2, 2);
  const auto s1 = this->Random(2, 2);
  auto site = this->Site({s0, s1});
  const auto trivial = this->Bond({T(1)});
  const size_t launches = host_leaf::CallCount(host_leaf::Call::Launch);
  site.MultiplyRowsByBond(trivial);
  site.MultiplyColumnsByBond(trivial);
  site.DivideRowsByBond(trivial);
  site.DivideColumnsByBond(trivial);
  // A bond whose single value is 1 launches no kernel in any of the four operations and leaves the
  // slices unchanged.
  EXPECT_EQ(host_leaf::CallCount(host_leaf::Call::Launch), launches);
  EXPECT_EQ(this->Slices(site)[0], s0);

  const auto bond = this->Bond({T(2), T(0.5)});
  site.MultiplyRowsByBond(bond);
  site.MultiplyColumnsByBond(bond);
  HostMatrix<T> expected = s1;
  const T values[] = {2, 0.5};
  // Element (r, c) is scaled by values[r] * values[c]: (0, 0) by 4, (0, 1) and (1, 0) by 1, and
  // (1, 1) by 0.25.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) expected(r, c) *= values[r] * values[c];
  EXPECT_LT(this->Distance(this->Slices(site)[1], expected), this->kTolerance);
  site.DivideRowsByBond(bond);
  site.DivideColumnsByBond(bond);
  // Dividing by the same bond undoes both scalings.
  EXPECT_LT(this->Distance(this->Slices(site)[1], s1), this->kTolerance);

  // A single value other than 1 scales a 1 x 1 slice.
  auto single = this->Site({this->Random(1, 1), this->Random(1, 1)});
  const auto before = this->Slices(single)[0];
  single.MultiplyRowsByBond(this->Bond({T(3)}));
  EXPECT_LT(this->Distance(this->Slices(single)[0], (before * T(3)).eval()), this->kTolerance);
}

TYPED_TEST(CuQubitTensorTest, MergingTwoZeroSitesAndSplittingThemAgain) {
  using T = TypeParam;
  // Sites built with a cap start in the zero state, as the merge below shows.
  CuQubitTensor<T> left(64, this->context_.get());
  CuQubitTensor<T> right(64, this->context_.get());
  auto bond = this->Bond({T(1)});
  {
    CuQubitTensor<T> pair(this->context_.get());
    // MergeWith returns 0 for this call, and the four merged slices are indexed 2 * left + right.
    EXPECT_EQ(pair.MergeWith(left, bond, right, true), 0);
    ASSERT_EQ(pair.SliceCount(), 4u);
    const std::complex<T> expected[] = {1, 0, 0, 0};
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(this->Slices(pair)[k](0, 0), expected[k]) << k;
    // Merged slices are taken from the context's pool.
    for (const auto& slice : pair.Slices) EXPECT_TRUE(slice->IsPoolOwned());
  }

  // The identity gate splits the pair back into a bond of one value, 1, with zero in slice 1 of
  // each side.
  const auto split = this->Update(left, bond, right, PairEffect<T>(GateId, nullptr, true));
  ASSERT_EQ(split.bond.GetSize(), 1u);
  EXPECT_NEAR(split.bond.GetValue(0), T(1), this->kTolerance);
  EXPECT_EQ(this->Slices(split.left)[1](0, 0), std::complex<T>(0, 0));
  EXPECT_EQ(this->Slices(split.right)[1](0, 0), std::complex<T>(0, 0));
  const HostMatrix<T> product = this->Merged(split.left, split.bond, split.right)[0];
  EXPECT_LT(std::abs(product(0, 0) - std::complex<T>(1, 0)), this->kTolerance);
}

TYPED_TEST(CuQubitTensorTest, CxExchangesTheSlicesOfTheControlsOneValue) {
  using T = TypeParam;
  for (const bool firstQubitLeft : {true, false}) {
    CuQubitTensor<T> left(64, this->context_.get());
    CuQubitTensor<T> right(64, this->context_.get());
    // X on the left site gives |10>, whose pair slice is 2 * 1 + 0 = 2.
    left.ApplyX();  // |10>: the left site holds 1
    const auto bond = this->Bond({T(1)});
    const auto updated = this->Update(left, bond, right, PairEffect<T>(GateCx, nullptr, firstQubitLeft));
    std::vector<std::complex<T>> values;
    for (const auto& slice : this->Merged(updated.left, updated.bond, updated.right)) values.push_back(slice(0, 0));
    // Control on the left flips the right site; control on the right (value 0) changes nothing.
    const std::vector<std::complex<T>> expected =
        firstQubitLeft ? std::vector<std::complex<T>>{0, 0, 0, 1} : std::vector<std::complex<T>>{0, 0, 1, 0};
    // The flipped pair |11> is slice 3; the unchanged |10> is slice 2.
    for (size_t k = 0; k < 4; ++k) EXPECT_LT(std::abs(values[k] - expected[k]), this->kTolerance) << firstQubitLeft << k;
  }
}

TYPED_TEST(CuQubitTensorTest, KindsOfTheGateTablePairColumn) {
  using T = TypeParam;
  using Host = HostMatrix<T>;
  // cu1 carries its angle in the real part of entry (3, 3).
  Host cu1 = Host::Identity(4, 4);
  // e^{i pi} = -1, so cu1 with angle pi gives the identity with -1 at (3, 3), the same as cz.
  cu1(3, 3) = static_cast<T>(std::numbers::pi);
  Host negated = Host::Identity(4, 4);
  negated(3, 3) = T(-1);
  Host exchanged = Host::Zero(4, 4);
  // The swap exchanges basis states 1 and 2 and keeps 0 and 3.
  for (const auto& [row, col] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 2}, {2, 1}, {3, 3}}) exchanged(row, col) = T(1);
  EXPECT_LT(this->Distance(this->Effect(PairEffect<T>(GateCu1, cu1.data(), true)), negated), this->kTolerance);
  EXPECT_EQ(this->Effect(PairEffect<T>(GateSwap, nullptr, false)), exchanged);
  EXPECT_EQ(this->Effect(PairEffect<T>(GateCz, nullptr, false)), negated);
  EXPECT_EQ(this->Effect(PairEffect<T>(GateId, nullptr, false)), Host::Identity(4, 4));

  // Through the update: cu1 negates slice 3 of a product pair and leaves slice 2.
  const auto left = this->Site({this->Random(1, 1), this->Random(1, 1)});
  const auto right = this->Site({this->Random(1, 1), this->Random(1, 1)});
  const auto bond = this->Bond({T(1)});
  auto before = this->Merged(left, bond, right);
  // The product pair is normalised on the host because the update returns a pair of norm 1.
  T norm = 0;
  for (const auto& slice : before) norm += slice.squaredNorm();
  for (auto& slice : before) slice /= std::sqrt(norm);
  const auto updated = this->Update(left, bond, right, PairEffect<T>(GateCu1, cu1.data(), true));
  const auto after = this->Merged(updated.left, updated.bond, updated.right);
  // Slice 3 is |11>, the only slice the phase -1 touches.
  EXPECT_LT(this->Distance(after[3], (-before[3]).eval()), this->kTolerance);
  EXPECT_LT(this->Distance(after[2], before[2]), this->kTolerance);

  for (const Gates kind : {GateCxAlt, GateH, GateMeasure}) {
    // CxAlt, H and Measure are each refused with the same text, and as a RunTimeError.
    EXPECT_EQ(ThrownText([&] { PairEffect<T>(kind, cu1.data(), true); }), "Invalid two-qubit quantum gate received");
  }
  EXPECT_THROW(PairEffect<T>(GateCxAlt, cu1.data(), true), RunTimeError);
}

TYPED_TEST(CuQubitTensorTest, GeneralTwoQubitPathInBothOrientations) {
  using T = TypeParam;
  std::mt19937_64 rng(5);
  const Eigen::Matrix4cd gate = RandomUnitary<4>(rng);
  HostMatrix<T> gateT = gate.cast<std::complex<T>>();
  const std::vector<HostMatrix<T>> leftSlices = {this->Random(2, 3), this->Random(2, 3)};
  const std::vector<HostMatrix<T>> rightSlices = {this->Random(3, 2), this->Random(3, 2)};
  // The inner bond carries three weights, written below as the diagonal matrix lambda for the host
  // product.
  const std::vector<T> weights = {T(0.8), T(0.5), T(0.3)};
  HostMatrix<T> lambda = HostMatrix<T>::Zero(3, 3);
  for (int k = 0; k < 3; ++k) lambda(k, k) = weights[k];
  for (const bool firstQubitLeft : {true, false}) {
    const auto left = this->Site(leftSlices);
    const auto right = this->Site(rightSlices);
    const auto bond = this->Bond(weights);
    const auto updated = this->Update(left, bond, right, PairEffect<T>(GateCu, gateT.data(), firstQubitLeft));
    const auto result = this->Merged(updated.left, updated.bond, updated.right);
    // Gate basis 2 * second + first; the pair's 2 * left + right.
    auto gateIndex = [&](int l, int r) { return firstQubitLeft ? 2 * r + l : 2 * l + r; };
    // For left value 1 and right value 0, gateIndex is 1 when the first qubit is on the left and 2
    // when it is on the right.
    std::vector<HostMatrix<T>> expected;
    T norm = 0;
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) {
        HostMatrix<T> slice = HostMatrix<T>::Zero(2, 2);
        // Each pair slice (a, b) sums, over l and r, the gate entry from (l, r) to (a, b) times
        // left_l lambda right_r.
        for (int l = 0; l < 2; ++l)
          for (int r = 0; r < 2; ++r)
            slice += gateT(gateIndex(a, b), gateIndex(l, r)) * leftSlices[l] * lambda * rightSlices[r];
        norm += slice.squaredNorm();
        expected.push_back(slice);
      }
    }
    // The kept singular values are renormalised: the pair comes back with norm 1.
    for (size_t k = 0; k < 4; ++k) {
      // Compared with the host result divided by its norm, to within ten times the site tolerance.
      EXPECT_LT(this->Distance(result[k], (expected[k] / std::sqrt(norm)).eval()), 10 * this->kTolerance)
          << firstQubitLeft << k;
    }
    // The new slices own their storage from then on.
    for (const auto* site : {&updated.left, &updated.right}) {
      // Slices made by the update are not pool-owned, unlike the merged slices in the earlier
      // test.
      for (const auto& slice : site->Slices) EXPECT_FALSE(slice->IsPoolOwned());
    }
  }
}

TYPED_TEST(CuQubitTensorTest, MergeThenSplitReproducesThePair) {
  using T = TypeParam;
  auto left = this->Site({this->Random(2, 3), this->Random(2, 3)});
  auto right = this->Site({this->Random(3, 2), this->Random(3, 2)});
  auto bond = this->Bond({T(0.9), T(0.4), T(0.1)});
  CuQubitTensor<T> pair(this->context_.get());
  // The merge is given a copy of left, so the update below starts from the original site.
  CuQubitTensor<T> leftCopy(left);
  // This merge, with false as its last argument, returns 1.
  EXPECT_EQ(pair.MergeWith(leftCopy, bond, right, false), 1);
  const auto merged = this->Slices(pair);
  const auto split = this->Update(left, bond, right, PairEffect<T>(GateId, nullptr, true));
  // The split keeps at most the three values the bond had.
  EXPECT_LE(split.bond.GetSize(), 3u);
  const auto remerged = this->Merged(split.left, split.bond, split.right);
  // The kept singular values are renormalised: the pair comes back with norm 1.
  T norm = 0;
  for (const auto& slice : merged) norm += slice.squaredNorm();
  norm = std::sqrt(norm);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_LT(this->Distance(remerged[k], (merged[k] / norm).eval()), 10 * this->kTolerance) << k;
  }
}

TYPED_TEST(CuQubitTensorTest, ReusedProductsTakeNoNewDeviceMemory) {
  using T = TypeParam;
  auto left = this->Site({this->Random(2, 2), this->Random(2, 2)});
  auto right = this->Site({this->Random(2, 2), this->Random(2, 2)});
  const auto bond = this->Bond({T(1), T(0.5)});
  {
    // A first merge of the same shapes, released at the end of this scope, comes before the count
    // taken below.
    CuQubitTensor<T> first(this->context_.get());
    first.MergeWith(left, bond, right, true);
  }
  const auto before = host_leaf::LiveNow();
  CuQubitTensor<T> second(this->context_.get());
  second.MergeWith(left, bond, right, true);
  // The second merge allocates no new device memory.
  EXPECT_EQ(host_leaf::LiveNow(), before);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(second.Slices[k]->IsPoolOwned());
    // Slice k uses the context's reusable 2 x 2 matrix number k.
    EXPECT_EQ(second.Slices[k]->GetData(), this->context_->GetReusableMatrix(k, 2, 2)->GetData());
  }
}

TYPED_TEST(CuQubitTensorTest, ContractSlicesAndItsRefusals) {
  using T = TypeParam;
  const std::vector<HostMatrix<T>> a = {this->Random(2, 3), this->Random(2, 3)};
  const std::vector<HostMatrix<T>> b = {this->Random(3, 1), this->Random(3, 1)};
  auto left = this->Site(a);
  auto right = this->Site(b);
  CuComplexMatrix<T> out(this->context_.get());
  left.ContractSlices(right, out);
  // ContractSlices gives a[0] b[0] + a[1] b[1], a 2 x 1 result here.
  EXPECT_LT(this->Distance(this->Read(out), (a[0] * b[0] + a[1] * b[1]).eval()), this->kTolerance);

  auto four = this->Site({this->Random(3, 1), this->Random(3, 1), this->Random(3, 1), this->Random(3, 1)});
  // Four slices against two are refused by their count.
  EXPECT_EQ(ThrownText([&] { left.ContractSlices(four, out); }), "left_size != right_size");
  auto narrow = this->Site({this->Random(2, 1), this->Random(2, 1)});
  // Three left columns against two right rows are refused.
  EXPECT_EQ(ThrownText([&] { left.ContractSlices(narrow, out); }), "left_columns != right_rows");
  auto uneven = this->Site({this->Random(3, 1), this->Random(3, 2)});
  // Right slices of 3 x 1 and 3 x 2 are refused as uneven.
  EXPECT_EQ(ThrownText([&] { left.ContractSlices(uneven, out); }), "Uneven matrices.");
}

TYPED_TEST(CuQubitTensorTest, SlicesBeyondTheCountAreEmpty) {
  using T = TypeParam;
  CuQubitTensor<T> site(64, this->context_.get());
  EXPECT_EQ(site.GetSlice(0), site.Slices[0].get());
  // An index past the slices gives an empty 0 x 0 matrix, which is read here without a null check.
  const auto* beyond = site.GetSlice(2);
  EXPECT_EQ(beyond->GetRows(), 0u);
  EXPECT_EQ(beyond->GetCols(), 0u);
  // The merge refuses factors of zero dimension.
  CuQubitTensor<T> empty(this->context_.get());
  // Slices of zero rows give the left factor of the merge a zero dimension.
  empty.Slices.push_back(std::make_unique<CuComplexMatrix<T>>(0, 1, this->context_.get()));
  empty.Slices.push_back(std::make_unique<CuComplexMatrix<T>>(0, 1, this->context_.get()));
  CuQubitTensor<T> pair(this->context_.get());
  CuRealVector<T> bond;
  bond.Append(T(1));
  EXPECT_EQ(ThrownText([&] { pair.MergeWith(empty, bond, site, false); }),
            "One of the matrices has a zero dimension. Can not multiply.");
}

}  // namespace
}  // namespace zentrix::testing
