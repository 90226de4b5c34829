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
# The project's own sources build without warnings; the test command makes any new one fail
# the build. Third-party headers (Eigen, pybind11, Python, GoogleTest, the CUDA toolkit) come
# in as system headers, whose own warnings the compiler does not show.
option(ZENTRIX_WARNINGS_AS_ERRORS "Fail the build on any compiler warning from the project's sources" OFF)
set(ZENTRIX_WARNING_FLAGS -Wall -Wextra)
# gcc 12 reports overlapping copies inside std::string's operator+ that cannot happen
# (gcc bug 105651, fixed in gcc 13); which units show it changes with every inlining choice.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZENTRIX_WARNING_FLAGS -Wno-restrict)
endif()
if(ZENTRIX_WARNINGS_AS_ERRORS)
  list(APPEND ZENTRIX_WARNING_FLAGS -Werror)
endif()
target_compile_options(zentrix_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${ZENTRIX_HOST_ARCH_FLAGS} ${ZENTRIX_WARNING_FLAGS}>
  $<$<COMPILE_LANGUAGE:CUDA>:-Xcompiler=${_zentrix_host_flags_joined},-fopenmp>)
target_link_libraries(zentrix_flags INTERFACE OpenMP::OpenMP_CXX)

# `checks` (an -fsanitize= list) on `target` and whatever links it.
# Outside Debug, -O1 and line tables only (-g1): every check stays and reports keep
# file:line and inlined frames, while a unit compiles in about half the time and memory
# of -O2 with full debug information.
# The instrumented code misleads gcc 12's flow analysis into reports of values "maybe
# uninitialised" inside the standard library (std::regex, std::optional, std::function);
# the module build, uninstrumented, keeps that warning.
function(zentrix_sanitize target checks)
  target_compile_options(${target} PUBLIC
    $<$<COMPILE_LANGUAGE:CXX>:-fsanitize=${checks} -fno-omit-frame-pointer -Wno-maybe-uninitialized
      $<$<NOT:$<CONFIG:Debug>>:-O1 -g1>>)
  target_link_options(${target} PUBLIC -fsanitize=${checks})
  # Test programs are linked at a fixed address: as position-independent
  # executables each start (one per test) spent most of its time applying
  # millions of relocations to the sanitizers' data.
  get_target_property(_zentrix_target_type ${target} TYPE)
  if(_zentrix_target_type STREQUAL EXECUTABLE)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# The build's own sanitizers (ZENTRIX_SANITIZE), if any.
function(zentrix_apply_sanitizers target)
  if(ZENTRIX_SANITIZE)
    zentrix_sanitize(${target} ${ZENTRIX_SANITIZE})
  endif()
endfunction()

# The sanitized twins of the unit test programs (ZENTRIX_SANITIZED_TESTS): the tests' code,
# compiled once without sanitizers, linked again on copies of the core library and the
# device leaves built under AddressSanitizer and UndefinedBehaviorSanitizer. Every check but
# the null and alignment checks, which guard each member access and reference and take about
# half of a library unit's compile time: a null pointer dereferenced still ends in
# AddressSanitizer's report of the faulting access.
function(zentrix_apply_twin_sanitizers target)
  zentrix_sanitize(${target} address,undefined)
  target_compile_options(${target} PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-fno-sanitize=null,alignment>)
endfunction()

# The code of the tests themselves (test programs, the device stand-in) under the sanitizers:
# every check but the null and alignment checks of the undefined-behaviour sanitizer, which
# guard each member access and reference of GoogleTest's expansions and take more than half of
# a test unit's compile time. The library's own units keep every check; an inline function
# that a test unit and a library unit both instantiate may be linked from either.
function(zentrix_apply_test_sanitizers target)
  zentrix_apply_sanitizers(${target})
  if(ZENTRIX_SANITIZE MATCHES "undefined")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-sanitize=null,alignment>)
  endif()
endfunction()

# The test programs' own code (GoogleTest's expansions, the checks, the references) at -O1 in
# optimised builds without sanitizers: the library and the device stand-in they run keep the
# build's own flags, and a test unit compiles in far less time than at -O3. No -O level
# changes a floating-point result here (no fast-math, no contraction).
function(zentrix_optimise_test_code target)
  if(NOT ZENTRIX_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-O1>)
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

# Precompiled headers: a target's common third-party headers (given first, in the order its
# units include them) and the standard headers nearly every unit includes, compiled once per
# target with that target's own flags instead of parsed again in every unit. The test code and
# the module's bindings use them: each of their units parses GoogleTest or pybind11 with Eigen.
# The library's own units, mostly code generation, gained under a tenth, and gcc 12 then reports
# out-of-bounds copies inside std::string that cannot happen in some of them. Only headers whose
# declarations every unit may see: pybind11's type casters for standard containers stay in the
# units that include them. CMake adds -Winvalid-pch, so a unit that could not use its target's
# header fails the build (-Werror) rather than going quietly slow.
set(ZENTRIX_PRECOMPILED_STANDARD_HEADERS
  <algorithm> <array> <complex> <cstddef> <cstdint> <functional> <map> <memory> <optional>
  <sstream> <stdexcept> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
function(zentrix_precompile target)
  set(headers)
  foreach(header IN LISTS ARGN ZENTRIX_PRECOMPILED_STANDARD_HEADERS)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
