#pragma once
// The device seam: the only way code above it reaches the CUDA runtime, cuBLAS
// and cuSOLVER. Two leaves implement it and each program links exactly one: the
// real leaf in the CUDA library (one thin call per function) and the host
// stand-in under tests/. Nothing here needs the toolkit's headers.
#include <cstddef>
#include <string>

#include "cuda/cu_complex.hpp"

namespace zentrix {

// Result of a runtime call: the runtime's error number (0 is success).
struct DeviceStatus {
  int code = 0;
  bool Ok() const { return code == 0; }
};

// Result of a cuBLAS or cuSOLVER call: the library's status number (0 is success).
struct LibraryStatus {
  int code = 0;
  bool Ok() const { return code == 0; }
};

// Opaque handles; null is the (legacy) default stream.
struct DeviceStreamRecord;
struct BlasHandleRecord;
struct SolverHandleRecord;
struct GesvdjInfoRecord;
using DeviceStream = DeviceStreamRecord*;
using BlasHandle = BlasHandleRecord*;
using SolverHandle = SolverHandleRecord*;
using GesvdjInfo = GesvdjInfoRecord*;

// Same numbers as the runtime's copy kinds.
enum class CopyKind : int { HostToHost = 0, HostToDevice = 1, DeviceToHost = 2, DeviceToDevice = 3 };

struct DeviceProperties {
  std::string name;
  int major = 0;
  int minor = 0;
  size_t total_global_mem = 0;
};

// The runtime's error numbers that code above the seam names.
inline constexpr int kDeviceErrorInvalidValue = 1;
inline constexpr int kDeviceErrorMemoryAllocation = 2;

namespace leaf {

// Memory. Device addresses are not host addresses: only the calls below use them.
DeviceStatus Malloc(void** pointer, size_t bytes);
DeviceStatus Free(void* pointer);
DeviceStatus MallocHost(void** pointer, size_t bytes);  // pinned host memory
DeviceStatus FreeHost(void* pointer);
DeviceStatus Memset(void* pointer, int value, size_t bytes);
DeviceStatus Memcpy(void* target, const void* source, size_t bytes, CopyKind kind);
DeviceStatus MemcpyAsync(void* target, const void* source, size_t bytes, CopyKind kind, DeviceStream stream);
// height rows of widthBytes each, rows starting pitch bytes apart on each side:
// a block of columns of a column-major matrix in one copy.
DeviceStatus Memcpy2D(void* target, size_t targetPitch, const void* source, size_t sourcePitch, size_t widthBytes,
                      size_t height, CopyKind kind);
DeviceStatus Memcpy2DAsync(void* target, size_t targetPitch, const void* source, size_t sourcePitch,
                           size_t widthBytes, size_t height, CopyKind kind, DeviceStream stream);

// Streams and synchronisation. Streams are blocking streams (default flags).
DeviceStatus StreamCreate(DeviceStream* stream);
DeviceStatus StreamDestroy(DeviceStream stream);
DeviceStatus StreamSynchronize(DeviceStream stream);
DeviceStatus DeviceSynchronize();

// The last error of this thread (and resets it), and the text of an error number.
DeviceStatus GetLastError();
std::string ErrorText(DeviceStatus status);

// Devices: the count, the calling thread's current device, properties.
DeviceStatus GetDeviceCount(int* count);
DeviceStatus SetDevice(int device);
DeviceStatus GetDevice(int* device);
DeviceStatus GetDeviceProperties(DeviceProperties* properties, int device);
// Whether the current device can run this build's kernels: an error when the
// build holds neither machine code nor PTX the device accepts.
DeviceStatus CheckKernelImage();

// cuBLAS and cuSOLVER handles. The libraries are opened on the first of these
// calls; GpuLibraryProblem opens them too and names what is missing ("" when
// both could be opened).
std::string GpuLibraryProblem();
LibraryStatus BlasCreate(BlasHandle* handle);
LibraryStatus BlasDestroy(BlasHandle handle);
LibraryStatus BlasSetStream(BlasHandle handle, DeviceStream stream);
LibraryStatus SolverCreate(SolverHandle* handle);
LibraryStatus SolverDestroy(SolverHandle handle);
LibraryStatus SolverSetStream(SolverHandle handle, DeviceStream stream);

// cuBLAS products (T = float or double: the C and Z functions): column-major,
// no transposition, alpha and beta read as host values. The batched form takes
// device arrays of element pointers.
template <class T>
LibraryStatus BlasGemm3m(BlasHandle handle, int m, int n, int k, const CuComplex<T>* alpha, const CuComplex<T>* a,
                         int lda, const CuComplex<T>* b, int ldb, const CuComplex<T>* beta, CuComplex<T>* c, int ldc);
template <class T>
LibraryStatus BlasGemmBatched(BlasHandle handle, int m, int n, int k, const CuComplex<T>* alpha,
                              const void* aArray, int lda, const void* bArray, int ldb, const CuComplex<T>* beta,
                              void* cArray, int ldc, int batchCount);

// cuSOLVER: the Jacobi decomposition with its parameter object, and the
// QR-based one of all columns. Vector mode throughout; the QR-based one writes
// the adjoint of V, the Jacobi one V itself.
LibraryStatus SolverCreateGesvdjInfo(GesvdjInfo* info);
LibraryStatus SolverDestroyGesvdjInfo(GesvdjInfo info);
LibraryStatus SolverSetGesvdjTolerance(GesvdjInfo info, double tolerance);
LibraryStatus SolverSetGesvdjMaxSweeps(GesvdjInfo info, int sweeps);
template <class T>
LibraryStatus SolverGesvdjBufferSize(SolverHandle handle, int econ, int m, int n, const CuComplex<T>* a, int lda,
                                     const T* s, const CuComplex<T>* u, int ldu, const CuComplex<T>* v, int ldv,
                                     int* lwork, GesvdjInfo info);
template <class T>
LibraryStatus SolverGesvdj(SolverHandle handle, int econ, int m, int n, CuComplex<T>* a, int lda, T* s,
                           CuComplex<T>* u, int ldu, CuComplex<T>* v, int ldv, CuComplex<T>* work, int lwork,
                           int* devInfo, GesvdjInfo info);
template <class T>
LibraryStatus SolverGesvdBufferSize(SolverHandle handle, int m, int n, int* lwork);
template <class T>
LibraryStatus SolverGesvd(SolverHandle handle, int m, int n, CuComplex<T>* a, int lda, T* s, CuComplex<T>* u,
                          int ldu, CuComplex<T>* vt, int ldvt, CuComplex<T>* work, int lwork, int* devInfo);

// Each leaf defines the library calls for both precisions with this list.
#define ZENTRIX_INSTANTIATE_LEAF_LIBRARY_CALLS(T)                                                                                    \
  template LibraryStatus BlasGemm3m<T>(BlasHandle, int, int, int, const CuComplex<T>*, const CuComplex<T>*, int,   \
                                       const CuComplex<T>*, int, const CuComplex<T>*, CuComplex<T>*, int);          \
  template LibraryStatus BlasGemmBatched<T>(BlasHandle, int, int, int, const CuComplex<T>*, const void*, int,       \
                                            const void*, int, const CuComplex<T>*, void*, int, int);               \
  template LibraryStatus SolverGesvdjBufferSize<T>(SolverHandle, int, int, int, const CuComplex<T>*, int,           \
                                                   const T*, const CuComplex<T>*, int, const CuComplex<T>*, int,    \
                                                   int*, GesvdjInfo);                                               \
  template LibraryStatus SolverGesvdj<T>(SolverHandle, int, int, int, CuComplex<T>*, int, T*, CuComplex<T>*, int,   \
                                         CuComplex<T>*, int, CuComplex<T>*, int, int*, GesvdjInfo);                 \
  template LibraryStatus SolverGesvdBufferSize<T>(SolverHandle, int, int, int*);                                    \
  template LibraryStatus SolverGesvd<T>(SolverHandle, int, int, CuComplex<T>*, int, T*, CuComplex<T>*, int,         \
                                        CuComplex<T>*, int, CuComplex<T>*, int, int*);

}  // namespace leaf
}  // namespace zentrix
