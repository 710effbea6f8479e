cmake_minimum_required(VERSION 3.25)
# Configures the layer fixture once per variant: the broken ones must stop
# with their own message, the clean one must go through.
set(expect_upward "Layer order broken:.*low \\(low\\) links high \\(high\\), which stands above it")
set(expect_missing "NIMBO_DIRS lists absent, which has no CMakeLists.txt")
set(expect_byhand "low declares the library loose by hand: use nimbo_library")
set(expect_testonly "yet linked to their targets:.*high \\(high\\) links low_testsupport")
set(expect_sharedstatic "highshared \\(high\\) links lowstatic \\(low\\): declare lowstatic SHARED")
foreach(variant clean upward missing byhand testonly sharedstatic)
  file(REMOVE_RECURSE ${WORK}/${variant})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK}/${variant}
            -DHELPERS_FILE=${HELPERS_FILE} -DVARIANT=${variant}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(variant STREQUAL "clean")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the clean fixture did not configure:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    message(FATAL_ERROR "the ${variant} fixture configured:\n${out}${err}")
  elseif(NOT err MATCHES "${expect_${variant}}")
    message(FATAL_ERROR "the ${variant} fixture failed for another reason:\n${err}")
  endif()
endforeach()
