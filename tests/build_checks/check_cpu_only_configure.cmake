# Configures the source tree with the CUDA toolkit out of sight (no nvcc on
# PATH, no compiler named, the toolkit root pointing nowhere) and builds the
# device leaf it chose: the build must come out CPU-only, on the no-device leaf,
# saying that no toolkit was found. Where the toolkit is installed, a configure
# with it in sight and ZENTRIX_CUDA=OFF must say the CPU-only build was asked for.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -P check_cpu_only_configure.cmake
file(REMOVE_RECURSE "${BUILD_DIR}")
set(path_with_nvcc "$ENV{PATH}")
set(path_without_nvcc)
string(REPLACE ":" ";" path_entries "$ENV{PATH}")
foreach(entry IN LISTS path_entries)
  if(NOT EXISTS "${entry}/nvcc")
    list(APPEND path_without_nvcc "${entry}")
  endif()
endforeach()
string(REPLACE ";" ":" path_without_nvcc "${path_without_nvcc}")
set(ENV{PATH} "${path_without_nvcc}")
unset(ENV{CUDACXX})
unset(ENV{CMAKE_CUDA_COMPILER_LAUNCHER})
set(ENV{CUDAToolkit_ROOT} "/nonexistent/cuda")

# Configures BUILD_DIR with the extra arguments; the configure step must say the build is
# CPU-only for the reason given.
function(configure_cpu_only reason)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}"
      -DZENTRIX_BUILD_MODULE=OFF -DZENTRIX_BUILD_TESTS=OFF -DZENTRIX_BUILD_BENCHMARKS=OFF ${ARGN}
    RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring with ${ARGN} failed:\n${output}\n${errors}")
  endif()
  if(NOT output MATCHES "ZentrixLib: CPU-only build \\(${reason};")
    message(FATAL_ERROR "configured with ${ARGN}, the build is not CPU-only, saying '${reason}':\n${output}")
  endif()
endfunction()

configure_cpu_only("no CUDA toolkit" -UCMAKE_CUDA_COMPILER -DCUDAToolkit_ROOT=/nonexistent/cuda)
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" cuda_setting REGEX "^ZENTRIX_CUDA:BOOL=")
if(NOT cuda_setting STREQUAL "ZENTRIX_CUDA:BOOL=OFF")
  message(FATAL_ERROR "expected ZENTRIX_CUDA:BOOL=OFF, found '${cuda_setting}'")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target zentrix_no_device_leaf
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the no-device leaf does not build:\n${output}\n${errors}")
endif()
file(REMOVE_RECURSE "${BUILD_DIR}")

find_program(toolkit_nvcc nvcc PATHS "${path_with_nvcc}" /usr/local/cuda/bin NO_DEFAULT_PATH)
if(toolkit_nvcc)
  get_filename_component(toolkit_bin "${toolkit_nvcc}" DIRECTORY)
  set(ENV{PATH} "${toolkit_bin}:${path_with_nvcc}")
  unset(ENV{CUDAToolkit_ROOT})
  configure_cpu_only("asked for with ZENTRIX_CUDA=OFF" -DZENTRIX_CUDA=OFF)
  file(REMOVE_RECURSE "${BUILD_DIR}")
endif()
