# Chooses the LAPACK behind the CPU engine's decompositions (see ZENTRIX_LAPACK).
# Sets <libraries_var> to what zentrix_core links and <install_rpath_var> to the run path
# an installed module needs to find it ("" when the system's loader finds it anyway), and
# ZENTRIX_LAPACK_TEAMS to whether one call can run on a team of threads (oneMKL).

# oneMKL's PyPI wheel puts its libraries, versioned names only, into <prefix>/lib of the
# Python environment; an installed module sits in <prefix>/lib/python3.X/site-packages.
function(zentrix_find_mkl libraries_var)
  set(${libraries_var} "" PARENT_SCOPE)
  set(search_dirs ${ZENTRIX_MKL_LIBRARY_DIR})
  if(NOT Python_EXECUTABLE)
    find_package(Python 3.11 QUIET COMPONENTS Interpreter)
  endif()
  if(Python_EXECUTABLE)
    # Where the installed `mkl` distribution put its core library (an isolated build
    # environment of pip included), else the environment's own lib folder.
    execute_process(COMMAND "${Python_EXECUTABLE}" -c [=[
import sysconfig
try:
    from importlib.metadata import distribution
    print(*{str(distribution("mkl").locate_file(f).resolve().parent)
            for f in distribution("mkl").files or [] if f.name == "libmkl_core.so.3"}, sep=";")
except Exception:
    pass
print(sysconfig.get_path("data") + "/lib")
]=]
                    OUTPUT_VARIABLE python_dirs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(status EQUAL 0)
      string(REPLACE "\n" ";" python_dirs "${python_dirs}")
      list(APPEND search_dirs ${python_dirs})
    endif()
  endif()
  set(found "")
  # GNU Fortran interface layer (gcc's conventions), GNU OpenMP threading layer (the
  # engine's own OpenMP runtime; every call's team is set by the engine), core.
  foreach(name IN ITEMS mkl_gf_lp64 mkl_gnu_thread mkl_core)
    unset(zentrix_mkl_part CACHE)
    find_library(zentrix_mkl_part NAMES lib${name}.so.3 ${name} PATHS ${search_dirs} NO_DEFAULT_PATH)
    if(NOT zentrix_mkl_part)
      unset(zentrix_mkl_part CACHE)
      return()
    endif()
    list(APPEND found "${zentrix_mkl_part}")
    unset(zentrix_mkl_part CACHE)
  endforeach()
  # The threading layer calls GNU OpenMP without naming it as a dependency: the runtime
  # must follow it on the link line, or a program whose own objects call no OpenMP loses
  # it to --as-needed (the OpenMP target itself stands earlier, where CMake keeps it).
  list(APPEND found "-lgomp")
  set(${libraries_var} "${found}" PARENT_SCOPE)
endfunction()

function(zentrix_find_lapack libraries_var install_rpath_var)
  if(NOT ZENTRIX_LAPACK MATCHES "^(auto|mkl|system)$")
    message(FATAL_ERROR "ZENTRIX_LAPACK is '${ZENTRIX_LAPACK}': use auto, mkl or system")
  endif()
  set(mkl "")
  if(NOT ZENTRIX_LAPACK STREQUAL "system")
    zentrix_find_mkl(mkl)
    if(NOT mkl AND ZENTRIX_LAPACK STREQUAL "mkl")
      message(FATAL_ERROR "ZENTRIX_LAPACK=mkl, but oneMKL was not found: pip install the `mkl` package "
                          "into the Python environment, or set ZENTRIX_MKL_LIBRARY_DIR")
    endif()
  endif()
  if(mkl)
    message(STATUS "LAPACK: oneMKL, OpenMP teams (${mkl})")
    set(${libraries_var} "${mkl}" PARENT_SCOPE)
    set(${install_rpath_var} "$ORIGIN/../.." PARENT_SCOPE)
    set(ZENTRIX_LAPACK_TEAMS ON PARENT_SCOPE)
    return()
  endif()
  zentrix_find_system_lapack(system)
  message(STATUS "LAPACK: the system's LAPACKE on BLIS")
  set(${libraries_var} "${system}" PARENT_SCOPE)
  set(${install_rpath_var} "" PARENT_SCOPE)
  set(ZENTRIX_LAPACK_TEAMS OFF PARENT_SCOPE)
endfunction()

# The system's LAPACKE on BLIS, the fallback where oneMKL is absent.
function(zentrix_find_system_lapack libraries_var)
  find_library(ZENTRIX_LAPACKE_LIBRARY NAMES lapacke REQUIRED)
  find_library(ZENTRIX_BLIS_LIBRARY NAMES blis REQUIRED)
  set(${libraries_var} "${ZENTRIX_LAPACKE_LIBRARY};${ZENTRIX_BLIS_LIBRARY}" PARENT_SCOPE)
endfunction()
