# The device seam as a link contract. The core library calls the seam's functions
# (src/cuda/device_leaf.hpp) and defines none of them; a leaf defines them all:
# the real CUDA leaf, the no-device leaf of a CPU-only build, or the tests' host
# stand-in. Every program that links the core must link exactly one leaf, or its
# link fails with a hundred undefined symbols (none) or duplicate ones (two).
# zentrix_check_device_seam() says so at configure time instead.

# `target` calls the seam without defining it.
function(zentrix_needs_device_seam target)
  set_property(TARGET ${target} PROPERTY ZENTRIX_NEEDS_DEVICE_SEAM ON)
endfunction()

# `target` defines every function of the seam.
function(zentrix_device_leaf target)
  set_property(TARGET ${target} PROPERTY ZENTRIX_DEVICE_LEAF ON)
  set_property(GLOBAL APPEND PROPERTY ZENTRIX_DEVICE_LEAVES ${target})
endfunction()

function(_zentrix_targets_below directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _zentrix_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# The names a target links directly, with link-feature wrappers such as
# $<LINK_LIBRARY:WHOLE_ARCHIVE,name> taken off.
function(_zentrix_linked_names target result)
  get_target_property(linked ${target} LINK_LIBRARIES)
  set(names)
  foreach(item IN LISTS linked)
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" item "${item}")
    if(TARGET "${item}")
      list(APPEND names ${item})
    endif()
  endforeach()
  set(${result} ${names} PARENT_SCOPE)
endfunction()

# Call once, at the end of the top-level CMakeLists.txt.
function(zentrix_check_device_seam)
  get_property(leaves GLOBAL PROPERTY ZENTRIX_DEVICE_LEAVES)
  string(REPLACE ";" ", " leaf_names "${leaves}")
  _zentrix_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    _zentrix_linked_names(${target} names)
    set(needs OFF)
    set(linked_leaves)
    foreach(name IN LISTS names)
      get_target_property(name_needs ${name} ZENTRIX_NEEDS_DEVICE_SEAM)
      get_target_property(name_is_leaf ${name} ZENTRIX_DEVICE_LEAF)
      if(name_needs)
        set(needs ON)
      endif()
      if(name_is_leaf)
        list(APPEND linked_leaves ${name})
      endif()
    endforeach()
    list(LENGTH linked_leaves leaf_count)
    if(needs AND leaf_count EQUAL 0)
      message(FATAL_ERROR "${target} links the core library but no device leaf: the core calls the "
        "device seam and defines none of it. Link one of: ${leaf_names}.")
    elseif(leaf_count GREATER 1)
      string(REPLACE ";" ", " both "${linked_leaves}")
      message(FATAL_ERROR "${target} links ${leaf_count} device leaves (${both}): each defines the "
        "whole device seam, so link exactly one.")
    endif()
  endforeach()
endfunction()
