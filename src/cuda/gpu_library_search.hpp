#pragma once
// Where the real leaf looks for cuBLAS and cuSOLVER, which it opens on first
// use instead of linking them, so that importing the module and CPU runs need
// neither. Part of the real leaf only.
#include <string>
#include <vector>

namespace zentrix {

struct GpuLibrarySearch {
  std::vector<std::string> folders;  // tried first, in order
  bool loader_path = true;           // then the dynamic loader's own search by name
};

// The folders where pip's CUDA wheels (nvidia-cublas, nvidia-cusolver, ...)
// put their libraries, under a site-packages folder: nvidia/cu13/lib, then one
// lib folder per library package.
std::vector<std::string> PipLibraryFolders(const std::string& sitePackages);

// Applies to the next attempt to open the libraries; libraries already open stay open.
void SetGpuLibrarySearch(GpuLibrarySearch search);
GpuLibrarySearch GetGpuLibrarySearch();

}  // namespace zentrix
