# Whether the build compiles the GPU engine's device leaf with the CUDA toolkit.
# Without the toolkit (ZENTRIX_CUDA OFF, the default when no CUDA compiler is
# found) the module links the no-device leaf instead: it builds and runs on the
# CPU, and the GPU backends fall back to the CPU engine, saying why.
include(CheckLanguage)
check_language(CUDA)
if(CMAKE_CUDA_COMPILER)
  set(_zentrix_cuda_found ON)
else()
  set(_zentrix_cuda_found OFF)
endif()
option(ZENTRIX_CUDA "Build the device leaf with the CUDA toolkit (OFF: a CPU-only module)" ${_zentrix_cuda_found})
if(ZENTRIX_CUDA)
  enable_language(CUDA)
  find_package(CUDAToolkit REQUIRED)
  message(STATUS "ZentrixLib: CUDA build (GPU backends available where a GPU is)")
elseif(_zentrix_cuda_found)
  message(STATUS "ZentrixLib: CPU-only build (asked for with ZENTRIX_CUDA=OFF; the CUDA toolkit found at "
    "${CMAKE_CUDA_COMPILER} is not used; -DZENTRIX_CUDA=ON asks for the CUDA build)")
else()
  message(STATUS "ZentrixLib: CPU-only build (no CUDA toolkit; -DZENTRIX_CUDA=ON asks for the CUDA build)")
endif()
