# Release builds carry machine code and PTX for every supported compute capability;
# CI narrows the list through this cache option to keep the build short.
set(ZENTRIX_CUDA_ARCHS "75;80;86;87;89;90;90a;100;100a;120;120a"
    CACHE STRING "CUDA compute capabilities, each built as machine code and PTX")
set(CMAKE_CUDA_ARCHITECTURES OFF)

function(zentrix_cuda_architectures target)
  set_target_properties(${target} PROPERTIES CUDA_ARCHITECTURES OFF)
  foreach(arch IN LISTS ZENTRIX_CUDA_ARCHS)
    target_compile_options(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CUDA>:SHELL:-gencode arch=compute_${arch},code=[sm_${arch},compute_${arch}]>")
  endforeach()
endfunction()
