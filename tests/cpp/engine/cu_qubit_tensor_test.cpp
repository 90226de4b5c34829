// The GPU site tensor on the host stand-in, against products worked out on the host.
#include "engine/cuda/cu_qubit_tensor.hpp"

#include <gtest/gtest.h>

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

template <class T>
class CuQubitTensorTest : public cuda_test::DeviceTest<T> {
 protected:
  using Tensor = CuQubitTensor<T>;
  using Host = HostMatrix<T>;

  static constexpr double kTolerance = std::is_same_v<T, double> ? 1e-10 : 1e-5;

  // A site whose slices are uploaded from the host matrices.
  Tensor Site(const std::vector<Host>& slices) {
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

  Host Random(size_t rows, size_t cols) {
    Host host(rows, cols);
    std::normal_distribution<double> normal;
    for (size_t c = 0; c < cols; ++c)
      for (size_t r = 0; r < rows; ++r) host(r, c) = {static_cast<T>(normal(rng_)), static_cast<T>(normal(rng_))};
    return host;
  }

  CuRealVector<T> Bond(const std::vector<T>& values) {
    CuRealVector<T> bond;
    for (T value : values) bond.Append(value);
    return bond;
  }

  static double Distance(const Host& a, const Host& b) {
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
  site.ApplyX();
  EXPECT_EQ(site.Slices[1].get(), first);  // the objects move, not their storage
  site.ApplyX();
  EXPECT_EQ(this->Slices(site)[0], s0);
  EXPECT_EQ(this->Slices(site)[1], s1);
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
    EXPECT_EQ(this->Slices(site)[0], s0);
    EXPECT_LT(this->Distance(this->Slices(site)[1], (factor * s1).eval()), this->kTolerance);
  }
  auto site = this->Site({s0, s1});
  site.ApplyPhase(static_cast<T>(0.3));
  EXPECT_LT(this->Distance(this->Slices(site)[1], (std::exp(std::complex<T>(0, T(0.3))) * s1).eval()),
            this->kTolerance);
  site.ApplyPauli('q');  // any other letter does nothing
  site.ApplyPauli('x');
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
  EXPECT_EQ(host_leaf::CallCount(host_leaf::Call::Launch), launches);
  EXPECT_EQ(this->Slices(site)[0], s0);

  const auto bond = this->Bond({T(2), T(0.5)});
  site.MultiplyRowsByBond(bond);
  site.MultiplyColumnsByBond(bond);
  HostMatrix<T> expected = s1;
  const T values[] = {2, 0.5};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) expected(r, c) *= values[r] * values[c];
  EXPECT_LT(this->Distance(this->Slices(site)[1], expected), this->kTolerance);
  site.DivideRowsByBond(bond);
  site.DivideColumnsByBond(bond);
  EXPECT_LT(this->Distance(this->Slices(site)[1], s1), this->kTolerance);

  // A single value other than 1 scales a 1 x 1 slice.
  auto single = this->Site({this->Random(1, 1), this->Random(1, 1)});
  const auto before = this->Slices(single)[0];
  single.MultiplyRowsByBond(this->Bond({T(3)}));
  EXPECT_LT(this->Distance(this->Slices(single)[0], (before * T(3)).eval()), this->kTolerance);
}

TYPED_TEST(CuQubitTensorTest, MergingTwoZeroSitesAndSplittingThemAgain) {
  using T = TypeParam;
  CuQubitTensor<T> left(64, this->context_.get());
  CuQubitTensor<T> right(64, this->context_.get());
  auto bond = this->Bond({T(1)});
  CuQubitTensor<T> pair(this->context_.get());
  EXPECT_EQ(pair.MergeWith(left, bond, right, true), 0);
  ASSERT_EQ(pair.SliceCount(), 4u);
  const std::complex<T> expected[] = {1, 0, 0, 0};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(this->Slices(pair)[k](0, 0), expected[k]) << k;
  for (const auto& slice : pair.Slices) EXPECT_TRUE(slice->IsPoolOwned());

  pair.SplitPair(left, bond, right);
  ASSERT_EQ(bond.GetSize(), 1u);
  EXPECT_NEAR(bond.GetValue(0), T(1), this->kTolerance);
  EXPECT_EQ(this->Slices(left)[1](0, 0), std::complex<T>(0, 0));
  EXPECT_EQ(this->Slices(right)[1](0, 0), std::complex<T>(0, 0));
  const auto leftSlices = this->Slices(left);
  const auto rightSlices = this->Slices(right);
  const HostMatrix<T> product = leftSlices[0] * bond.GetValue(0) * rightSlices[0];
  EXPECT_LT(std::abs(product(0, 0) - std::complex<T>(1, 0)), this->kTolerance);
}

TYPED_TEST(CuQubitTensorTest, CxExchangesTheSlicesOfTheControlsOneValue) {
  using T = TypeParam;
  const CuComplexMatrix<T> unread(this->context_.get());
  for (const bool firstQubitLeft : {true, false}) {
    CuQubitTensor<T> left(64, this->context_.get());
    CuQubitTensor<T> right(64, this->context_.get());
    left.ApplyX();  // |10>: the left site holds 1
    auto bond = this->Bond({T(1)});
    CuQubitTensor<T> pair(this->context_.get());
    pair.MergeWith(left, bond, right, true);
    pair.ApplyTwoQubitGate(GateCx, unread, firstQubitLeft);
    std::vector<std::complex<T>> values;
    for (const auto& slice : this->Slices(pair)) values.push_back(slice(0, 0));
    // Control on the left flips the right site; control on the right (value 0) changes nothing.
    EXPECT_EQ(values,
              (firstQubitLeft ? std::vector<std::complex<T>>{0, 0, 0, 1} : std::vector<std::complex<T>>{0, 0, 1, 0}));
  }
}

TYPED_TEST(CuQubitTensorTest, KindsOfTheGateTablePairColumn) {
  using T = TypeParam;
  const std::vector<HostMatrix<T>> slices = {this->Random(1, 1), this->Random(1, 1), this->Random(1, 1),
                                             this->Random(1, 1)};
  // cu1 carries its angle in the real part of entry (3, 3).
  HostMatrix<T> cu1 = HostMatrix<T>::Identity(4, 4);
  cu1(3, 3) = static_cast<T>(std::numbers::pi);
  const CuComplexMatrix<T> angle(cu1.data(), 4, 4, this->context_.get());
  auto pair = this->Site(slices);
  pair.ApplyTwoQubitGate(GateCu1, angle, true);
  EXPECT_LT(this->Distance(this->Slices(pair)[3], (-slices[3]).eval()), this->kTolerance);
  EXPECT_EQ(this->Slices(pair)[2], slices[2]);

  auto swapped = this->Site(slices);
  swapped.ApplyTwoQubitGate(GateSwap, angle, false);
  EXPECT_EQ(this->Slices(swapped)[1], slices[2]);
  swapped.ApplyTwoQubitGate(GateCz, angle, false);
  EXPECT_EQ(this->Slices(swapped)[3], (-slices[3]).eval());
  swapped.ApplyTwoQubitGate(GateId, angle, false);
  EXPECT_EQ(this->Slices(swapped)[0], slices[0]);

  for (const Gates kind : {GateCxAlt, GateH, GateMeasure}) {
    EXPECT_EQ(ThrownText([&] { pair.ApplyTwoQubitGate(kind, angle, true); }),
              "Invalid two-qubit quantum gate received");
  }
  EXPECT_THROW(pair.ApplyTwoQubitGate(GateCxAlt, angle, true), RunTimeError);
}

TYPED_TEST(CuQubitTensorTest, GeneralTwoQubitPathInBothOrientations) {
  using T = TypeParam;
  std::mt19937_64 rng(5);
  const Eigen::Matrix4cd gate = RandomUnitary<4>(rng);
  HostMatrix<T> gateT = gate.cast<std::complex<T>>();
  const CuComplexMatrix<T> device(gateT.data(), 4, 4, this->context_.get());
  const std::vector<HostMatrix<T>> leftSlices = {this->Random(2, 3), this->Random(2, 3)};
  const std::vector<HostMatrix<T>> rightSlices = {this->Random(3, 2), this->Random(3, 2)};
  const std::vector<T> weights = {T(0.8), T(0.5), T(0.3)};
  HostMatrix<T> lambda = HostMatrix<T>::Zero(3, 3);
  for (int k = 0; k < 3; ++k) lambda(k, k) = weights[k];
  for (const bool firstQubitLeft : {true, false}) {
    auto left = this->Site(leftSlices);
    auto right = this->Site(rightSlices);
    const auto bond = this->Bond(weights);
    CuQubitTensor<T> pair(this->context_.get());
    pair.MergeWith(left, bond, right, true);
    pair.ApplyTwoQubitGate(GateCu, device, firstQubitLeft);
    const auto result = this->Slices(pair);
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) {
        // Gate basis 2 * second + first; the pair's 2 * left + right.
        auto gateIndex = [&](int l, int r) { return firstQubitLeft ? 2 * r + l : 2 * l + r; };
        HostMatrix<T> expected = HostMatrix<T>::Zero(2, 2);
        for (int l = 0; l < 2; ++l)
          for (int r = 0; r < 2; ++r)
            expected += gateT(gateIndex(a, b), gateIndex(l, r)) * leftSlices[l] * lambda * rightSlices[r];
        EXPECT_LT(this->Distance(result[2 * a + b], expected), this->kTolerance) << firstQubitLeft << a << b;
      }
    }
    // The slices that took new storage own it from then on.
    for (const auto& slice : pair.Slices) EXPECT_FALSE(slice->IsPoolOwned());
  }
}

TYPED_TEST(CuQubitTensorTest, MergeThenSplitReproducesThePair) {
  using T = TypeParam;
  auto left = this->Site({this->Random(2, 3), this->Random(2, 3)});
  auto right = this->Site({this->Random(3, 2), this->Random(3, 2)});
  auto bond = this->Bond({T(0.9), T(0.4), T(0.1)});
  CuQubitTensor<T> pair(this->context_.get());
  EXPECT_EQ(pair.MergeWith(left, bond, right, false), 1);
  const auto merged = this->Slices(pair);
  pair.SplitPair(left, bond, right);
  EXPECT_LE(bond.GetSize(), 3u);
  CuQubitTensor<T> again(this->context_.get());
  again.MergeWith(left, bond, right, false);
  const auto remerged = this->Slices(again);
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
    CuQubitTensor<T> first(this->context_.get());
    first.MergeWith(left, bond, right, true);
  }
  const auto before = host_leaf::LiveNow();
  CuQubitTensor<T> second(this->context_.get());
  second.MergeWith(left, bond, right, true);
  EXPECT_EQ(host_leaf::LiveNow(), before);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(second.Slices[k]->IsPoolOwned());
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
  EXPECT_LT(this->Distance(this->Read(out), (a[0] * b[0] + a[1] * b[1]).eval()), this->kTolerance);

  auto four = this->Site({this->Random(3, 1), this->Random(3, 1), this->Random(3, 1), this->Random(3, 1)});
  EXPECT_EQ(ThrownText([&] { left.ContractSlices(four, out); }), "left_size != right_size");
  auto narrow = this->Site({this->Random(2, 1), this->Random(2, 1)});
  EXPECT_EQ(ThrownText([&] { left.ContractSlices(narrow, out); }), "left_columns != right_rows");
  auto uneven = this->Site({this->Random(3, 1), this->Random(3, 2)});
  EXPECT_EQ(ThrownText([&] { left.ContractSlices(uneven, out); }), "Uneven matrices.");
}

TYPED_TEST(CuQubitTensorTest, SlicesBeyondTheCountAreEmpty) {
  using T = TypeParam;
  CuQubitTensor<T> site(64, this->context_.get());
  EXPECT_EQ(site.GetSlice(0), site.Slices[0].get());
  const auto* beyond = site.GetSlice(2);
  EXPECT_EQ(beyond->GetRows(), 0u);
  EXPECT_EQ(beyond->GetCols(), 0u);
  // The merge refuses factors of zero dimension.
  CuQubitTensor<T> empty(this->context_.get());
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
