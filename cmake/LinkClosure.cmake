# Walks a target's link closure at the end of the configure, when every
# library of the tree has been declared, and stops the configure when a
# library that must not be there is in it. Needs cmake/NimboHelpers.cmake.

# The targets target links, directly or through others (nimbo_direct_links
# of cmake/NimboHelpers.cmake, step by step).
function(nimbo_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    nimbo_direct_links(${t} deps)
    list(APPEND todo ${deps})
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# nimbo_forbid_in_closure(<target> [FOLDERS <regex>] [TARGETS <regex>] WHY <text>)
# Fails the configure when a library of a folder matching FOLDERS (its
# NIMBO_FOLDER) or a target whose name matches TARGETS is in the closure.
function(nimbo_forbid_in_closure target)
  cmake_parse_arguments(F "" "FOLDERS;TARGETS;WHY" "" ${ARGN})
  nimbo_link_closure(${target} closure)
  set(bad "")
  foreach(t IN LISTS closure)
    get_property(folder TARGET ${t} PROPERTY NIMBO_FOLDER)
    if((F_FOLDERS AND folder MATCHES "${F_FOLDERS}") OR (F_TARGETS AND t MATCHES "${F_TARGETS}"))
      if(folder)
        string(APPEND bad "\n  ${t} (${folder})")
      else()
        string(APPEND bad "\n  ${t}")
      endif()
    endif()
  endforeach()
  if(bad)
    message(FATAL_ERROR "${target} links what it must not: ${F_WHY}:${bad}")
  endif()
endfunction()

# The same, run once the whole tree is configured.
function(nimbo_forbid_in_closure_at_end target)
  # Arguments are fixed now, in brackets, so the deferred call sees them whole.
  set(args "")
  foreach(a IN LISTS ARGN)
    string(APPEND args " [==[${a}]==]")
  endforeach()
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [==[${CMAKE_SOURCE_DIR}]==] CALL nimbo_forbid_in_closure [==[${target}]==]${args})")
endfunction()
