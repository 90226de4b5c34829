#pragma once
// Shared by the device tests that run on both leaves: they need no injected
// failure and skip where no device is present.
#include <gtest/gtest.h>

#include <Eigen/Core>
#include <complex>
#include <exception>
#include <memory>
#include <string>

#include "cuda/cu_complex_matrix.hpp"
#include "cuda/cu_context.hpp"
#include "cuda/device_leaf.hpp"

namespace zentrix::cuda_test {

// The text a call throws, or "nothing thrown".
template <class F>
std::string ThrownText(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "nothing thrown";
}

template <class T>
using HostMatrix = Eigen::Matrix<std::complex<T>, Eigen::Dynamic, Eigen::Dynamic>;

inline bool DeviceAvailable() {
  int count = 0;
  return leaf::GetDeviceCount(&count).Ok() && count > 0;
}

// A context of each precision for every test; skipped without a device.
template <class T>
class DeviceTest : public ::testing::Test {
 protected:
  using Matrix = CuComplexMatrix<T>;
  using Element = typename CuComplexTraits<T>::complex_type;

  void SetUp() override {
    if (!DeviceAvailable()) GTEST_SKIP() << "no CUDA device";
    context_ = std::make_unique<CuContext<T>>();
  }

  static std::complex<T> Value(Element element) { return {element.x, element.y}; }
  static Element Make(T re, T im) { return Element{re, im}; }

  // The matrix's elements, read one by one.
  static HostMatrix<T> Read(const Matrix& matrix) {
    HostMatrix<T> host(matrix.GetRows(), matrix.GetCols());
    for (size_t c = 0; c < matrix.GetCols(); ++c) {
      for (size_t r = 0; r < matrix.GetRows(); ++r) host(r, c) = Value(matrix.GetElement(r, c));
    }
    return host;
  }

  // rows x cols with distinct entries r + 10 c + i (r - c).
  static HostMatrix<T> Pattern(size_t rows, size_t cols) {
    HostMatrix<T> host(rows, cols);
    for (size_t c = 0; c < cols; ++c) {
      for (size_t r = 0; r < rows; ++r) {
        host(r, c) = {static_cast<T>(r + 10 * c + 1), static_cast<T>(static_cast<double>(r) - c)};
      }
    }
    return host;
  }

  Matrix Upload(const HostMatrix<T>& host) { return Matrix(host.data(), host.rows(), host.cols(), context_.get()); }

  std::unique_ptr<CuContext<T>> context_;
};

using Precisions = ::testing::Types<float, double>;

}  // namespace zentrix::cuda_test
