/*
 * Wraps one device decomposition of a host matrix and the copies of its factors back to the host.
 * The constructor uploads the host values into its own matrix, runs SVD on it with the U
 * truncation off and waits for the device. The copy methods each do a device-to-host copy and then
 * a synchronize. CheckDevice turns any failed step into std::runtime_error.
 */
#include "cuda/cu_svd_result.hpp"

#include "cuda/device_errors.hpp"

namespace zentrix {

namespace {

template <class T>
void CopyMatrixToHost(const CuComplexMatrix<T>& matrix, std::complex<T>* destination) {
  // The element count of the matrix's current shape, which is its shape after truncation.
  const size_t elements = matrix.GetRows() * matrix.GetCols();
  // Nothing to copy: the destination is left untouched.
  if (elements == 0 || matrix.GetData() == nullptr) return;
  CheckDevice(leaf::Memcpy(destination, matrix.GetData(), elements * sizeof(std::complex<T>), CopyKind::DeviceToHost));
  CheckDevice(leaf::DeviceSynchronize());
}

}  // namespace

template <class T>
CuSvdResult<T>::CuSvdResult(const std::complex<T>* hostData, size_t rows, size_t cols, size_t maxKept,
                            CuContext<T>* context)
    : a_(std::make_unique<CuComplexMatrix<T>>(hostData, rows, cols, context)),
      u_(std::make_unique<CuComplexMatrix<T>>(context)),
      v_(std::make_unique<CuComplexMatrix<T>>(context)) {
  // truncateU false: U keeps every column the path produced, while V and the values are cut to the
  // kept count.
  a_->SVD(u_.get(), v_.get(), &s_, maxKept, false);
  // The decomposition's copies and kernels are finished before the constructor returns, so every
  // later copy sees final data.
  CheckDevice(leaf::DeviceSynchronize());
}

template <class T>
void CuSvdResult<T>::CopyUToHost(std::complex<T>* destination) const {
  CopyMatrixToHost(*u_, destination);
}

template <class T>
void CuSvdResult<T>::CopyVToHost(std::complex<T>* destination) const {
  CopyMatrixToHost(*v_, destination);
}

template <class T>
void CuSvdResult<T>::CopySingularValuesToHost(std::vector<T>& values) const {
  // Sized to the kept count first, so the pointer overload fills the whole vector.
  values.resize(s_.GetSize());
  CopySingularValuesToHost(values.data());
}

template <class T>
void CuSvdResult<T>::CopySingularValuesToHost(T* destination) const {
  // An empty vector skips the copy but still synchronizes.
  if (s_.GetSize() != 0) {
    CheckDevice(leaf::Memcpy(destination, s_.GetData(), s_.GetSize() * sizeof(T), CopyKind::DeviceToHost));
  }
  CheckDevice(leaf::DeviceSynchronize());
}

template <class T>
void CuSvdResult<T>::Print(const std::string&) const {}

template class CuSvdResult<float>;
template class CuSvdResult<double>;

}  // namespace zentrix
