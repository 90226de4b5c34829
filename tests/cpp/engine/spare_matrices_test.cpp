// A matrix resized to another element count takes the storage an earlier resize let go.
#include "engine/spare_matrices.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <thread>

namespace zentrix {
namespace {

TEST(SpareMatricesTest, ASmallMatrixTakesTheStorageAnotherLetGo) {
  // On a thread of its own, whose store holds nothing yet.
  std::thread([] {
    ComplexMatrix<double> a(2, 3);
    const std::complex<double>* six = a.data();
    // a's six elements are kept when it becomes a 2 x 2 matrix...
    SpareMatrices<double>::Resize(a, 2, 2);
    EXPECT_EQ(a.rows(), 2);
    EXPECT_EQ(a.cols(), 2);
    // ... and a matrix of six elements takes them, in any shape.
    ComplexMatrix<double> b(1, 1);
    SpareMatrices<double>::Resize(b, 3, 2);
    EXPECT_EQ(b.data(), six);
    EXPECT_EQ(b.rows(), 3);
    EXPECT_EQ(b.cols(), 2);
    // An unchanged element count keeps a matrix's own storage.
    const std::complex<double>* four = a.data();
    SpareMatrices<double>::Resize(a, 4, 1);
    EXPECT_EQ(a.data(), four);
  }).join();
}

}  // namespace
}  // namespace zentrix
