// Opens cuBLAS and cuSOLVER on first use (dlopen of their versioned names) and
// resolves the entry points the real leaf calls.
#include <cublas_v2.h>
#include <cuda_runtime.h>
#include <cusolverDn.h>
#include <dlfcn.h>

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
        {"cublasSetStream_v2", Assign<&EntryPoints::blasSetStream>}}},
      {"libcusolver.so.12",
       {{"cusolverDnCreate", Assign<&EntryPoints::solverCreate>},
        {"cusolverDnDestroy", Assign<&EntryPoints::solverDestroy>},
        {"cusolverDnSetStream", Assign<&EntryPoints::solverSetStream>}}},
  };
  return rows;
}

struct Loader {
  std::mutex mutex;
  GpuLibrarySearch search{{ZENTRIX_GPU_LIBRARY_DIR}, true};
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
  return search.loaderPath ? dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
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

}  // namespace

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

}  // namespace leaf
}  // namespace zentrix
