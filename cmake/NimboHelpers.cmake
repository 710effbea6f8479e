# Shared build helpers: warnings, sanitizers and test registration.

function(nimbo_setup_sanitizers)
  if(NIMBO_SANITIZE)
    string(REPLACE "," ";" _sans "${NIMBO_SANITIZE}")
    set(_flags "")
    foreach(s IN LISTS _sans)
      list(APPEND _flags "-fsanitize=${s}")
    endforeach()
    list(APPEND _flags -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${_flags})
    add_link_options(${_flags})
    message(STATUS "Sanitizers: ${NIMBO_SANITIZE}")
  endif()
endfunction()

# Warnings for targets of our own code (not for generated sources).
function(nimbo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
  if(NIMBO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# nimbo_add_test(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>] [TIMEOUT <s>])
# One GoogleTest executable; every TEST becomes a CTest case. The generic test
# helpers (nimbo_testsupport, <nimbotest/...>) are linked into every one.
function(nimbo_add_test name)
  if(NOT NIMBO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} nimbo_testsupport GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  nimbo_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
