# Configures a small project that uses the build's device-seam contract: a
# program that links the core and one leaf configures; one with no leaf or with
# two leaves is refused with a message naming the program.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -P check_device_seam_contract.cmake
file(REMOVE_RECURSE "${BUILD_DIR}")
file(WRITE "${BUILD_DIR}/main.cpp" "int main() { return 0; }\n")
file(WRITE "${BUILD_DIR}/part.cpp" "int part() { return 0; }\n")
file(WRITE "${BUILD_DIR}/probe/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.24)
project(seam_probe LANGUAGES CXX)
include(\"${SOURCE_DIR}/cmake/ZentrixDeviceSeam.cmake\")
add_library(fake_core STATIC \"${BUILD_DIR}/part.cpp\")
zentrix_needs_device_seam(fake_core)
foreach(leaf fake_leaf other_leaf)
  add_library(\${leaf} STATIC \"${BUILD_DIR}/part.cpp\")
  zentrix_device_leaf(\${leaf})
endforeach()
string(REPLACE \"|\" \";\" links \"\${PROBE_LINKS}\")
add_executable(probe_program \"${BUILD_DIR}/main.cpp\")
target_link_libraries(probe_program PRIVATE fake_core \${links})
zentrix_check_device_seam()
")

# Each case: what the program links beside the core ("|" between items), and the
# refusal expected (empty: none).
set(cases
  "one_leaf=fake_leaf="
  "one_whole_leaf=$<LINK_LIBRARY:WHOLE_ARCHIVE,fake_leaf>="
  "no_leaf==links the core library but no device leaf"
  "two_leaves=fake_leaf|other_leaf=links 2 device leaves")
foreach(case IN LISTS cases)
  string(REGEX MATCH "^([^=]*)=([^=]*)=(.*)$" matched "${case}")
  set(name "${CMAKE_MATCH_1}")
  set(links "${CMAKE_MATCH_2}")
  set(expected "${CMAKE_MATCH_3}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${BUILD_DIR}/probe" -B "${BUILD_DIR}/${name}" -G "${GENERATOR}"
      "-DPROBE_LINKS=${links}"
    RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(expected STREQUAL "")
    if(NOT configured EQUAL 0)
      message(FATAL_ERROR "${name}: a program with one leaf was refused:\n${output}\n${errors}")
    endif()
  elseif(configured EQUAL 0)
    message(FATAL_ERROR "${name}: configured, but should be refused with '${expected}'")
  elseif(NOT errors MATCHES "probe_program ${expected}")
    message(FATAL_ERROR "${name}: refused without naming the program and '${expected}':\n${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${BUILD_DIR}")
