cmake_minimum_required(VERSION 3.25)
# Configures the fixture twice: broken, the configure must stop naming the
# terminal library; clean, it must go through.
foreach(variant broken clean)
  if(variant STREQUAL "clean")
    set(clean ON)
  else()
    set(clean OFF)
  endif()
  file(REMOVE_RECURSE ${WORK}/${variant})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK}/${variant}
            -DCLOSURE_FILE=${CLOSURE_FILE} -DHELPERS_FILE=${HELPERS_FILE} -DCLEAN=${clean}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(variant STREQUAL "broken")
    if(rc EQUAL 0)
      message(FATAL_ERROR "the broken fixture configured:\n${out}${err}")
    endif()
    if(NOT err MATCHES "kit links what it must not: kept apart" OR
       NOT err MATCHES "stack \\(terminal/nex\\)" OR err MATCHES "middle")
      message(FATAL_ERROR "the broken fixture failed for another reason:\n${err}")
    endif()
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "the clean fixture did not configure:\n${err}")
  endif()
endforeach()
