// Opens cuBLAS and cuSOLVER on first use (dlopen of their versioned names) and
// resolves the entry points the real leaf calls.
#include <cublas_v2.h>
#include <cuda_runtime.h>
#include <cusolverDn.h>
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "cuda/device_leaf.hpp"
#include "cuda/gpu_library_search.hpp"

#ifndef ZENTRIX_GPU_LIBRARY_DIR
#define ZENTRIX_GPU_LIBRARY_DIR ""
#endif

namespace zentrix {

namespace {

// The status cuBLAS and cuSOLVER give when they cannot start.
constexpr int kNotInitialized = 1;
static_assert(kNotInitialized == CUBLAS_STATUS_NOT_INITIALIZED);
static_assert(kNotInitialized == CUSOLVER_STATUS_NOT_INITIALIZED);

struct EntryPoints {
  cublasStatus_t (*blasCreate)(cublasHandle_t*) = nullptr;
  cublasStatus_t (*blasDestroy)(cublasHandle_t) = nullptr;
  cublasStatus_t (*blasSetStream)(cublasHandle_t, cudaStream_t) = nullptr;
  cusolverStatus_t (*solverCreate)(cusolverDnHandle_t*) = nullptr;
  cusolverStatus_t (*solverDestroy)(cusolverDnHandle_t) = nullptr;
  cusolverStatus_t (*solverSetStream)(cusolverDnHandle_t, cudaStream_t) = nullptr;
  decltype(&cublasCgemm3m) cgemm3m = nullptr;
  decltype(&cublasZgemm3m) zgemm3m = nullptr;
  decltype(&cublasCgemmBatched) cgemmBatched = nullptr;
  decltype(&cublasZgemmBatched) zgemmBatched = nullptr;
  decltype(&cusolverDnCreateGesvdjInfo) createGesvdjInfo = nullptr;
  decltype(&cusolverDnDestroyGesvdjInfo) destroyGesvdjInfo = nullptr;
  decltype(&cusolverDnXgesvdjSetTolerance) gesvdjSetTolerance = nullptr;
  decltype(&cusolverDnXgesvdjSetMaxSweeps) gesvdjSetMaxSweeps = nullptr;
  decltype(&cusolverDnCgesvdj_bufferSize) cgesvdjBufferSize = nullptr;
  decltype(&cusolverDnZgesvdj_bufferSize) zgesvdjBufferSize = nullptr;
  decltype(&cusolverDnCgesvdj) cgesvdj = nullptr;
  decltype(&cusolverDnZgesvdj) zgesvdj = nullptr;
  decltype(&cusolverDnCgesvd_bufferSize) cgesvdBufferSize = nullptr;
  decltype(&cusolverDnZgesvd_bufferSize) zgesvdBufferSize = nullptr;
  decltype(&cusolverDnCgesvd) cgesvd = nullptr;
  decltype(&cusolverDnZgesvd) zgesvd = nullptr;
};

struct EntryPointRow {
  const char* symbol;
  void (*assign)(EntryPoints&, void*);
};

struct LibraryRow {
  const char* file;
  std::vector<EntryPointRow> entries;
};

template <auto Member>
void Assign(EntryPoints& entries, void* symbol) {
  entries.*Member = reinterpret_cast<std::remove_reference_t<decltype(entries.*Member)>>(symbol);
}

const std::vector<LibraryRow>& Libraries() {
  static const std::vector<LibraryRow> rows = {
      {"libcublas.so.13",
       {{"cublasCreate_v2", Assign<&EntryPoints::blasCreate>},
        {"cublasDestroy_v2", Assign<&EntryPoints::blasDestroy>},
        {"cublasSetStream_v2", Assign<&EntryPoints::blasSetStream>},
        {"cublasCgemm3m", Assign<&EntryPoints::cgemm3m>},
        {"cublasZgemm3m", Assign<&EntryPoints::zgemm3m>},
        {"cublasCgemmBatched", Assign<&EntryPoints::cgemmBatched>},
        {"cublasZgemmBatched", Assign<&EntryPoints::zgemmBatched>}}},
      {"libcusolver.so.12",
       {{"cusolverDnCreate", Assign<&EntryPoints::solverCreate>},
        {"cusolverDnDestroy", Assign<&EntryPoints::solverDestroy>},
        {"cusolverDnSetStream", Assign<&EntryPoints::solverSetStream>},
        {"cusolverDnCreateGesvdjInfo", Assign<&EntryPoints::createGesvdjInfo>},
        {"cusolverDnDestroyGesvdjInfo", Assign<&EntryPoints::destroyGesvdjInfo>},
        {"cusolverDnXgesvdjSetTolerance", Assign<&EntryPoints::gesvdjSetTolerance>},
        {"cusolverDnXgesvdjSetMaxSweeps", Assign<&EntryPoints::gesvdjSetMaxSweeps>},
        {"cusolverDnCgesvdj_bufferSize", Assign<&EntryPoints::cgesvdjBufferSize>},
        {"cusolverDnZgesvdj_bufferSize", Assign<&EntryPoints::zgesvdjBufferSize>},
        {"cusolverDnCgesvdj", Assign<&EntryPoints::cgesvdj>},
        {"cusolverDnZgesvdj", Assign<&EntryPoints::zgesvdj>},
        {"cusolverDnCgesvd_bufferSize", Assign<&EntryPoints::cgesvdBufferSize>},
        {"cusolverDnZgesvd_bufferSize", Assign<&EntryPoints::zgesvdBufferSize>},
        {"cusolverDnCgesvd", Assign<&EntryPoints::cgesvd>},
        {"cusolverDnZgesvd", Assign<&EntryPoints::zgesvd>}}},
  };
  return rows;
}

// The folder of the binary holding this code: for an installed module, its
// site-packages folder, where pip also puts the CUDA wheels. The loader names a
// program by the path it was started with, which may be relative to the
// working directory: the folder is made absolute while that still holds.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error).lexically_normal();
  return error || !file.has_parent_path() ? std::string() : file.parent_path().string();
}

// The toolkit's folder first, then pip's, then the loader's own search.
GpuLibrarySearch DefaultSearch() {
  GpuLibrarySearch search{{ZENTRIX_GPU_LIBRARY_DIR}, true};
  const std::string own = OwnFolder();
  if (!own.empty()) {
    for (std::string& folder : PipLibraryFolders(own)) search.folders.push_back(std::move(folder));
  }
  return search;
}

struct Loader {
  std::mutex mutex;
  GpuLibrarySearch search = DefaultSearch();
  bool loaded = false;
  EntryPoints entries;
};

Loader& TheLoader() {
  static Loader loader;
  return loader;
}

void* OpenLibrary(const GpuLibrarySearch& search, const std::string& file) {
  for (const std::string& folder : search.folders) {
    if (folder.empty()) continue;
    if (void* handle = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  return search.loader_path ? dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
}

// Opens every library not yet open; "" on success, else what is missing.
std::string LoadLocked(Loader& loader) {
  if (loader.loaded) return {};
  EntryPoints found;
  for (const LibraryRow& row : Libraries()) {
    void* handle = OpenLibrary(loader.search, row.file);
    if (handle == nullptr) return std::string(row.file) + " not found";
    for (const EntryPointRow& entry : row.entries) {
      void* symbol = dlsym(handle, entry.symbol);
      if (symbol == nullptr) return std::string(row.file) + " has no " + entry.symbol;
      entry.assign(found, symbol);
    }
  }
  loader.entries = found;
  loader.loaded = true;
  return {};
}

// The entry points, or null when the libraries cannot be opened.
const EntryPoints* Entries() {
  Loader& loader = TheLoader();
  std::lock_guard<std::mutex> lock(loader.mutex);
  return LoadLocked(loader).empty() ? &loader.entries : nullptr;
}

LibraryStatus Status(int code) { return LibraryStatus{code}; }
cudaStream_t Stream(DeviceStream stream) { return reinterpret_cast<cudaStream_t>(stream); }
cublasHandle_t Blas(BlasHandle handle) { return reinterpret_cast<cublasHandle_t>(handle); }
cusolverDnHandle_t Solver(SolverHandle handle) { return reinterpret_cast<cusolverDnHandle_t>(handle); }
gesvdjInfo_t Params(GesvdjInfo info) { return reinterpret_cast<gesvdjInfo_t>(info); }

// The library's complex type of a precision, and the view of our elements as it.
template <class T>
using LibComplex = std::conditional_t<std::is_same_v<T, float>, cuComplex, cuDoubleComplex>;
template <class T>
auto* Lib(CuComplex<T>* p) { return reinterpret_cast<LibComplex<T>*>(p); }
template <class T>
auto* Lib(const CuComplex<T>* p) { return reinterpret_cast<const LibComplex<T>*>(p); }

}  // namespace

std::vector<std::string> PipLibraryFolders(const std::string& sitePackages) {
  std::vector<std::string> folders;
  for (const char* package : {"cu13", "cublas", "cusolver"}) {
    folders.push_back(sitePackages + "/nvidia/" + package + "/lib");
  }
  return folders;
}

void SetGpuLibrarySearch(GpuLibrarySearch search) {
  Loader& loader = TheLoader();
  std::lock_guard<std::mutex> lock(loader.mutex);
  loader.search = std::move(search);
}

GpuLibrarySearch GetGpuLibrarySearch() {
  Loader& loader = TheLoader();
  std::lock_guard<std::mutex> lock(loader.mutex);
  return loader.search;
}

namespace leaf {

std::string GpuLibraryProblem() {
  Loader& loader = TheLoader();
  std::lock_guard<std::mutex> lock(loader.mutex);
  return LoadLocked(loader);
}

LibraryStatus BlasCreate(BlasHandle* handle) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  cublasHandle_t created = nullptr;
  const cublasStatus_t status = entries->blasCreate(&created);
  *handle = reinterpret_cast<BlasHandle>(created);
  return Status(status);
}

LibraryStatus BlasDestroy(BlasHandle handle) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  return Status(entries->blasDestroy(reinterpret_cast<cublasHandle_t>(handle)));
}

LibraryStatus BlasSetStream(BlasHandle handle, DeviceStream stream) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  return Status(entries->blasSetStream(reinterpret_cast<cublasHandle_t>(handle), Stream(stream)));
}

LibraryStatus SolverCreate(SolverHandle* handle) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  cusolverDnHandle_t created = nullptr;
  const cusolverStatus_t status = entries->solverCreate(&created);
  *handle = reinterpret_cast<SolverHandle>(created);
  return Status(status);
}

LibraryStatus SolverDestroy(SolverHandle handle) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  return Status(entries->solverDestroy(reinterpret_cast<cusolverDnHandle_t>(handle)));
}

LibraryStatus SolverSetStream(SolverHandle handle, DeviceStream stream) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  return Status(entries->solverSetStream(reinterpret_cast<cusolverDnHandle_t>(handle), Stream(stream)));
}

template <class T>
LibraryStatus BlasGemm3m(BlasHandle handle, int m, int n, int k, const CuComplex<T>* alpha, const CuComplex<T>* a,
                         int lda, const CuComplex<T>* b, int ldb, const CuComplex<T>* beta, CuComplex<T>* c, int ldc) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  auto gemm = [&](auto function) {
    return Status(function(Blas(handle), CUBLAS_OP_N, CUBLAS_OP_N, m, n, k, Lib(alpha), Lib(a), lda, Lib(b), ldb,
                           Lib(beta), Lib(c), ldc));
  };
  if constexpr (std::is_same_v<T, float>) {
    return gemm(entries->cgemm3m);
  } else {
    return gemm(entries->zgemm3m);
  }
}

template <class T>
LibraryStatus BlasGemmBatched(BlasHandle handle, int m, int n, int k, const CuComplex<T>* alpha,
                              const void* aArray, int lda, const void* bArray, int ldb, const CuComplex<T>* beta,
                              void* cArray, int ldc, int batchCount) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  using C = LibComplex<T>;
  auto gemm = [&](auto function) {
    return Status(function(Blas(handle), CUBLAS_OP_N, CUBLAS_OP_N, m, n, k, Lib(alpha),
                           static_cast<const C* const*>(aArray), lda, static_cast<const C* const*>(bArray), ldb,
                           Lib(beta), static_cast<C* const*>(cArray), ldc, batchCount));
  };
  if constexpr (std::is_same_v<T, float>) {
    return gemm(entries->cgemmBatched);
  } else {
    return gemm(entries->zgemmBatched);
  }
}

LibraryStatus SolverCreateGesvdjInfo(GesvdjInfo* info) {
  *info = nullptr;
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  gesvdjInfo_t created = nullptr;
  const cusolverStatus_t status = entries->createGesvdjInfo(&created);
  *info = reinterpret_cast<GesvdjInfo>(created);
  return Status(status);
}

LibraryStatus SolverDestroyGesvdjInfo(GesvdjInfo info) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  return Status(entries->destroyGesvdjInfo(Params(info)));
}

LibraryStatus SolverSetGesvdjTolerance(GesvdjInfo info, double tolerance) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  return Status(entries->gesvdjSetTolerance(Params(info), tolerance));
}

LibraryStatus SolverSetGesvdjMaxSweeps(GesvdjInfo info, int sweeps) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  return Status(entries->gesvdjSetMaxSweeps(Params(info), sweeps));
}

template <class T>
LibraryStatus SolverGesvdjBufferSize(SolverHandle handle, int econ, int m, int n, const CuComplex<T>* a, int lda,
                                     const T* s, const CuComplex<T>* u, int ldu, const CuComplex<T>* v, int ldv,
                                     int* lwork, GesvdjInfo info) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  auto query = [&](auto function) {
    return Status(function(Solver(handle), CUSOLVER_EIG_MODE_VECTOR, econ, m, n, Lib(a), lda, s, Lib(u), ldu, Lib(v),
                           ldv, lwork, Params(info)));
  };
  if constexpr (std::is_same_v<T, float>) {
    return query(entries->cgesvdjBufferSize);
  } else {
    return query(entries->zgesvdjBufferSize);
  }
}

template <class T>
LibraryStatus SolverGesvdj(SolverHandle handle, int econ, int m, int n, CuComplex<T>* a, int lda, T* s,
                           CuComplex<T>* u, int ldu, CuComplex<T>* v, int ldv, CuComplex<T>* work, int lwork,
                           int* devInfo, GesvdjInfo info) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  auto run = [&](auto function) {
    return Status(function(Solver(handle), CUSOLVER_EIG_MODE_VECTOR, econ, m, n, Lib(a), lda, s, Lib(u), ldu, Lib(v),
                           ldv, Lib(work), lwork, devInfo, Params(info)));
  };
  if constexpr (std::is_same_v<T, float>) {
    return run(entries->cgesvdj);
  } else {
    return run(entries->zgesvdj);
  }
}

template <class T>
LibraryStatus SolverGesvdBufferSize(SolverHandle handle, int m, int n, int* lwork) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  if constexpr (std::is_same_v<T, float>) {
    return Status(entries->cgesvdBufferSize(Solver(handle), m, n, lwork));
  } else {
    return Status(entries->zgesvdBufferSize(Solver(handle), m, n, lwork));
  }
}

template <class T>
LibraryStatus SolverGesvd(SolverHandle handle, int m, int n, CuComplex<T>* a, int lda, T* s, CuComplex<T>* u,
                          int ldu, CuComplex<T>* vt, int ldvt, CuComplex<T>* work, int lwork, int* devInfo) {
  const EntryPoints* entries = Entries();
  if (entries == nullptr) return Status(kNotInitialized);
  auto run = [&](auto function) {
    return Status(function(Solver(handle), 'A', 'A', m, n, Lib(a), lda, s, Lib(u), ldu, Lib(vt), ldvt, Lib(work),
                           lwork, nullptr, devInfo));
  };
  if constexpr (std::is_same_v<T, float>) {
    return run(entries->cgesvd);
  } else {
    return run(entries->zgesvd);
  }
}

ZENTRIX_INSTANTIATE_LEAF_LIBRARY_CALLS(float)
ZENTRIX_INSTANTIATE_LEAF_LIBRARY_CALLS(double)

}  // namespace leaf
}  // namespace zentrix
