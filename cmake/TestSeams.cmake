# A shared library of the tree whose test seams (functions for tests, its own
# and those of the libraries above, declared in a *testing.h header that is
# not installed) stay out of the installed copy.
#
# nimbo_install_without_seams(<target> SEAMS <file>)
# The build tree's <target> exports the seams: every program and test of the
# tree loads that one file, so a test process holds one copy of the library's
# state however many libraries bring it. <target>_installed is a second link
# of the same objects (the library is made of parts, nothing is compiled
# again) whose version script keeps the seams local; it is what the install
# puts in place of the build tree's copy. SEAMS names one seam a line as
# c++filt prints it ("#" lines are comments): exact names win over the
# tree's namespace globs in both linkers.
include_guard(GLOBAL)

function(nimbo_install_without_seams target)
  cmake_parse_arguments(S "" "SEAMS" "" ${ARGN})
  if(NOT S_SEAMS)
    message(FATAL_ERROR "nimbo_install_without_seams(${target}): SEAMS is required")
  endif()
  get_filename_component(_seams ${S_SEAMS} ABSOLUTE)
  file(STRINGS ${_seams} _names REGEX "^[^#]")
  set(_locals "")
  foreach(_n IN LISTS _names)
    string(APPEND _locals "      \"${_n}\";\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_seams})

  get_target_property(_srcs ${target} SOURCES)
  foreach(_s IN LISTS _srcs)
    if(NOT _s MATCHES "^\\$<TARGET_OBJECTS:")
      message(FATAL_ERROR "nimbo_install_without_seams(${target}): ${_s} would be compiled twice; "
        "make the library of parts")
    endif()
  endforeach()
  set(_v ${target}_installed)
  add_library(${_v} SHARED ${_srcs})
  get_target_property(_libs ${target} LINK_LIBRARIES)
  if(_libs)
    target_link_libraries(${_v} PRIVATE ${_libs})
  endif()

  # The library's own link options, its version script replaced by one that
  # adds the seams to the local names.
  get_target_property(_opts ${target} LINK_OPTIONS)
  set(_vopts "")
  set(_found OFF)
  foreach(_o IN LISTS _opts)
    if(_o MATCHES "^-Wl,--version-script=(.+)$")
      file(READ ${CMAKE_MATCH_1} _map)
      string(FIND "${_map}" "  local: *;" _at)
      if(_at LESS 0)
        message(FATAL_ERROR "nimbo_install_without_seams(${target}): ${CMAKE_MATCH_1} has no \"local: *;\"")
      endif()
      string(REPLACE "  local: *;" "  local:\n    extern \"C++\" {\n${_locals}    };\n    *;" _map "${_map}")
      set(_file ${CMAKE_CURRENT_BINARY_DIR}/${_v}.map)
      file(WRITE ${_file}.in "${_map}")
      configure_file(${_file}.in ${_file} COPYONLY)
      list(APPEND _vopts -Wl,--version-script=${_file})
      set_property(TARGET ${_v} APPEND PROPERTY LINK_DEPENDS ${_file})
      set(_found ON)
    else()
      list(APPEND _vopts ${_o})
    endif()
  endforeach()
  if(NOT _found)
    message(FATAL_ERROR "nimbo_install_without_seams(${target}): ${target} has no version script")
  endif()
  target_link_options(${_v} PRIVATE ${_vopts})

  foreach(_p OUTPUT_NAME VERSION SOVERSION INSTALL_RPATH)
    get_target_property(_val ${target} ${_p})
    if(_val)
      set_target_properties(${_v} PROPERTIES ${_p} "${_val}")
    endif()
  endforeach()
  # Beside the build tree's copy it would be found in its place.
  set_target_properties(${_v} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/installed)
  # Of the library's layer and folder, as nimbo_library declares one.
  set_property(TARGET ${_v} PROPERTY NIMBO_LAYER ${NIMBO_CURRENT_LAYER})
  set_property(TARGET ${_v} PROPERTY NIMBO_FOLDER ${NIMBO_CURRENT_FOLDER})
  set_property(GLOBAL APPEND PROPERTY NIMBO_LIBRARIES ${_v})
  # Installed in place of the build tree's copy, which nimbo_library leaves
  # out of the install when the library has a test_seams.txt.
  nimbo_install_dir(LIB _lib)
  install(TARGETS ${_v} LIBRARY DESTINATION ${_lib})
endfunction()
