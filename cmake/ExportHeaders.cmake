# SPDX-License-Identifier: GPL-3.0-or-later
# zelmora_export_headers(TARGET [FOLDER dir])
#
# Makes the headers of one source folder (FOLDER, by default the current one) the headers
# TARGET exports, under their names from the project root ("core/host.h"). For each header
# a forwarding header in ${CMAKE_BINARY_DIR}/include/<TARGET>/<folder>/ includes the real
# one by its absolute path, and that directory becomes TARGET's PUBLIC (for an interface
# library INTERFACE) include directory. The project root itself is on no include path, so
# a file sees the headers of its own folder (a quoted include looks there first) and those
# of the targets it links; an include of any other folder does not compile.
#
# Forwarding headers rather than symbolic links, so that the build works the same on
# Windows. They are written only when their text changes (a new configure rebuilds
# nothing), and a header removed from the folder takes its forwarding header with it.
function(zelmora_export_headers target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zelmora_export_headers: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(folder "${ARG_FOLDER}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  if(relative STREQUAL "" OR relative MATCHES "^\\.\\.")
    message(FATAL_ERROR "zelmora_export_headers: ${folder} is not a folder below ${PROJECT_SOURCE_DIR}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})

  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  set(forwards)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    set(forward ${root}/${relative}/${name})
    set(text "#pragma once\n#include \"${header}\"\n")
    set(old "")
    if(EXISTS ${forward})
      file(READ ${forward} old)
    endif()
    if(NOT old STREQUAL text)
      file(WRITE ${forward} "${text}")
    endif()
    list(APPEND forwards ${forward})
  endforeach()

  file(GLOB_RECURSE present ${root}/*)
  foreach(stale IN LISTS present)
    if(NOT stale IN_LIST forwards)
      file(REMOVE ${stale})
    endif()
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
