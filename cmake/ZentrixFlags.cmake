# Flags shared by every C++ and CUDA translation unit. Nothing here may change
# floating-point results: no fast-math, and no implicit contraction into FMA.
add_library(zentrix_flags INTERFACE)
# Eigen's own OpenMP team inside each matrix product is left out: at the sizes of a
# pair it gained little beside the decomposition and, with other processes on the
# cores, cost more than one thread (the split of the work never changes a result).
# pybind11's cast errors name the Python type ("Unable to cast Python instance of
# type ..."); defined here so that every unit including pybind11 agrees on it.
target_compile_definitions(zentrix_flags INTERFACE
  EIGEN_MAX_ALIGN_BYTES=64
  EIGEN_MAX_STATIC_ALIGN_BYTES=64
  EIGEN_DONT_PARALLELIZE
  PYBIND11_DETAILED_ERROR_MESSAGES)
set(ZENTRIX_HOST_ARCH_FLAGS -mavx2 -mfma -ffp-contract=off)
list(JOIN ZENTRIX_HOST_ARCH_FLAGS "," _zentrix_host_flags_joined)
target_compile_options(zentrix_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${ZENTRIX_HOST_ARCH_FLAGS} -Wall -Wextra>
  $<$<COMPILE_LANGUAGE:CUDA>:-Xcompiler=${_zentrix_host_flags_joined},-fopenmp>)
target_link_libraries(zentrix_flags INTERFACE OpenMP::OpenMP_CXX)

function(zentrix_apply_sanitizers target)
  if(ZENTRIX_SANITIZE)
    # Outside Debug, -O1 and line tables only (-g1): every check stays and reports
    # keep file:line and inlined frames, while a unit compiles in about half the
    # time and memory of -O2 with full debug information.
    target_compile_options(${target} PUBLIC
      $<$<COMPILE_LANGUAGE:CXX>:-fsanitize=${ZENTRIX_SANITIZE} -fno-omit-frame-pointer $<$<NOT:$<CONFIG:Debug>>:-O1 -g1>>)
    target_link_options(${target} PUBLIC -fsanitize=${ZENTRIX_SANITIZE})
    # Test programs are linked at a fixed address: as position-independent
    # executables each start (one per test) spent most of its time applying
    # millions of relocations to the sanitizers' data.
    get_target_property(_zentrix_target_type ${target} TYPE)
    if(_zentrix_target_type STREQUAL EXECUTABLE)
      target_link_options(${target} PRIVATE -no-pie)
    endif()
  endif()
endfunction()

# Unity builds: a target's sources are compiled in batches of this many files, each
# batch as one unit, so the heavy common headers (Eigen, pybind11, GoogleTest) are
# parsed once a batch instead of once a file: the build takes about a third of the
# processor time. 0 compiles every file on its own (quicker rebuilds of one file).
set(ZENTRIX_UNITY_BATCH_SIZE 8 CACHE STRING "Source files compiled together in one unit (0: each file alone)")
function(zentrix_unity target)
  if(ZENTRIX_UNITY_BATCH_SIZE GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZENTRIX_UNITY_BATCH_SIZE})
  endif()
endfunction()
