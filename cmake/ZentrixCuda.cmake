# Device code is built as machine code for each listed compute capability, plus
# PTX for the newest plain one, which the driver compiles for any newer GPU.
# The short default keeps a build from source quick (machine code for Turing,
# every Ampere/Ada GPU and Hopper); release wheels list every capability, e.g.
# "75;80;86;87;89;90;90a;100;100a;120;120a".
set(ZENTRIX_CUDA_ARCHS "75;80;90"
    CACHE STRING "CUDA compute capabilities built as machine code")
set(ZENTRIX_CUDA_PTX_ARCH ""
    CACHE STRING "Compute capability built as PTX (empty: the newest plain one of ZENTRIX_CUDA_ARCHS)")
set(CMAKE_CUDA_ARCHITECTURES OFF)

function(zentrix_cuda_architectures target)
  set(ptx_arch "${ZENTRIX_CUDA_PTX_ARCH}")
  if(ptx_arch STREQUAL "")
    foreach(arch IN LISTS ZENTRIX_CUDA_ARCHS)
      # Capabilities with a letter (90a, 100f) have no PTX that newer GPUs accept.
      if(arch MATCHES "^[0-9]+$" AND (ptx_arch STREQUAL "" OR arch GREATER ptx_arch))
        set(ptx_arch "${arch}")
      endif()
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES CUDA_ARCHITECTURES OFF)
  foreach(arch IN LISTS ZENTRIX_CUDA_ARCHS)
    set(codes "sm_${arch}")
    if(arch STREQUAL ptx_arch)
      set(codes "[sm_${arch},compute_${arch}]")
    endif()
    target_compile_options(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CUDA>:SHELL:-gencode arch=compute_${arch},code=${codes}>")
  endforeach()
  if(NOT ptx_arch STREQUAL "" AND NOT ptx_arch IN_LIST ZENTRIX_CUDA_ARCHS)
    target_compile_options(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CUDA>:SHELL:-gencode arch=compute_${ptx_arch},code=compute_${ptx_arch}>")
  endif()
endfunction()
