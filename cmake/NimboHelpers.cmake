# Shared build helpers: warnings, sanitizers, libraries, tests, benchmarks,
# fuzz targets and the layer order of the folders.
include(${CMAKE_CURRENT_LIST_DIR}/LinkClosure.cmake)

function(nimbo_setup_sanitizers)
  if(NIMBO_SANITIZE)
    string(REPLACE "," ";" _sans "${NIMBO_SANITIZE}")
    set(_flags "")
    foreach(s IN LISTS _sans)
      list(APPEND _flags "-fsanitize=${s}")
    endforeach()
    list(APPEND _flags -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${_flags})
    # The checkers' instrumentation hides from GCC's flow analysis which
    # members a constructor set: std::regex's states then warn of use before
    # set where the plain build proves there is none.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_compile_options(-Wno-maybe-uninitialized)
      # The race checker does not model a lone fence: nex's bell orders a
      # pipe write, which the checker does not see, before an atomic's load.
      if(NIMBO_SANITIZE MATCHES "thread")
        add_compile_options(-Wno-tsan)
      endif()
    endif()
    add_link_options(${_flags})
    message(STATUS "Sanitizers: ${NIMBO_SANITIZE}")
  endif()
endfunction()

# Under the address checker, test programs that run the outside media and
# TLS libraries (GStreamer, OpenSSL on its threads) record the whole stack of
# each allocation: those libraries have no frame pointers, and only the full
# unwinder gives a leak's stack the library function scripts/lsan.supp names.
# It is slow, so only those programs use it: set NIMBO_TEST_FULL_UNWIND
# around their nimbo_add_test, and name their plain add_test cases here.
set(NIMBO_FULL_UNWIND_ENV "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
function(nimbo_full_unwind)
  if(NIMBO_SANITIZE MATCHES "address")
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION "${NIMBO_FULL_UNWIND_ENV}")
  endif()
endfunction()

# Tests that run beside the others (scripts/run-tests), in a ctest of their
# own folder instead of in one of the others' slots:
# - a test that mostly waits (a server frozen or gone for minutes while the
#   program idles), registered in tests/waiting, labelled waits;
# - a test on real media in real time (a journey of the program and its far
#   side, a backend's call over 127.0.0.1: seconds of media each, a
#   fraction of a processor), registered in tests/realtime, labelled
#   realtime.
# nimbo_waiting_test(<name> TIMEOUT <s> [FULL_UNWIND] COMMAND <command...>),
# nimbo_journey_test(<same>); each is labelled xvfb as well and skipped on
# exit code 77. A test program's cases go there with nimbo_add_test(...
# REALTIME).
function(nimbo_side_test group name)
  cmake_parse_arguments(W "FULL_UNWIND" "TIMEOUT" "COMMAND" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY NIMBO_SIDE_${group}_TESTS ${name})
  set_property(GLOBAL PROPERTY NIMBO_SIDE_${name}_COMMAND "${W_COMMAND}")
  set_property(GLOBAL PROPERTY NIMBO_SIDE_${name}_TIMEOUT ${W_TIMEOUT})
  set_property(GLOBAL PROPERTY NIMBO_SIDE_${name}_FULL_UNWIND ${W_FULL_UNWIND})
endfunction()
function(nimbo_waiting_test)
  nimbo_side_test(waiting ${ARGN})
endfunction()
function(nimbo_journey_test)
  nimbo_side_test(realtime ${ARGN})
endfunction()

# The cases of a GoogleTest program, as ctest entries of the calling folder;
# the arguments as nimbo_add_test's.
function(nimbo_discover_tests name timeout labels unwind)
  # In the program's own folder, wherever they are declared.
  get_target_property(_dir ${name} BINARY_DIR)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${_dir}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # The tests run the fake media backend unless they choose another; the
    # meeting library's entries choose webrtcbin when nothing is chosen.
    PROPERTIES ${unwind} TIMEOUT ${timeout} ENVIRONMENT NIMBO_RTC_BACKEND=fake LABELS "${labels}")
endfunction()

# Adds the side tests of <group> to the calling folder: those declared one by
# one, labelled xvfb and <label>, and the cases of the test programs declared
# for it, labelled <their label>_<label> (one label: the discovery takes no
# list), which `ctest -L <their label>` still finds.
function(nimbo_add_side_tests group label)
  get_property(programs GLOBAL PROPERTY NIMBO_SIDE_${group}_PROGRAMS)
  foreach(p IN LISTS programs)
    get_property(timeout GLOBAL PROPERTY NIMBO_SIDE_${p}_TIMEOUT)
    get_property(labels GLOBAL PROPERTY NIMBO_SIDE_${p}_LABELS)
    get_property(unwind GLOBAL PROPERTY NIMBO_SIDE_${p}_UNWIND)
    list(APPEND labels ${label})
    list(JOIN labels "_" labels)
    nimbo_discover_tests(${p} ${timeout} "${labels}" "${unwind}")
  endforeach()
  get_property(names GLOBAL PROPERTY NIMBO_SIDE_${group}_TESTS)
  foreach(name IN LISTS names)
    get_property(command GLOBAL PROPERTY NIMBO_SIDE_${name}_COMMAND)
    get_property(timeout GLOBAL PROPERTY NIMBO_SIDE_${name}_TIMEOUT)
    get_property(unwind GLOBAL PROPERTY NIMBO_SIDE_${name}_FULL_UNWIND)
    add_test(NAME ${name} COMMAND ${command})
    # Minutes each: started first when ctest has no times of its own yet.
    set_tests_properties(${name} PROPERTIES
      TIMEOUT ${timeout} SKIP_RETURN_CODE 77 LABELS "xvfb;${label}" COST 600)
    if(unwind)
      nimbo_full_unwind(${name})
    endif()
  endforeach()
endfunction()

# The linker NIMBO_LINKER names, when it is installed (scripts/install-deps).
function(nimbo_setup_linker)
  if(NOT NIMBO_LINKER)
    return()
  endif()
  find_program(NIMBO_LINKER_PROGRAM ld.${NIMBO_LINKER})
  if(NIMBO_LINKER_PROGRAM)
    add_link_options(-fuse-ld=${NIMBO_LINKER})
    message(STATUS "Linker: ${NIMBO_LINKER_PROGRAM}")
  else()
    message(WARNING "ld.${NIMBO_LINKER} not found: linking with the compiler's own linker")
  endif()
endfunction()

# Warnings for targets of our own code (not for generated sources).
function(nimbo_warnings target)
  # Formats picked from constant tables are a pattern of the code, hence
  # -Wformat=2 without its non-literal check.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wshadow
    -Wformat=2 -Wno-format-nonliteral $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
  if(NIMBO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Unity build of a target's sources in batches (NIMBO_UNITY, batch size
# NIMBO_UNITY_BATCH_SIZE): each batch parses the shared headers once. A file
# that cannot join a batch sets SKIP_UNITY_BUILD_INCLUSION; files with their
# own compile options or definitions stay apart by themselves.
function(nimbo_unity target)
  if(NIMBO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${NIMBO_UNITY_BATCH_SIZE})
    # The check is meant for headers, and a batch includes each source once.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# In RelWithDebInfo the test programs' own sources get NIMBO_TEST_DEBUG_LEVEL
# and NIMBO_TEST_OPT_LEVEL (after the build type's -g and -O2, so they win):
# line tables serve the sanitizers' reports and a backtrace at a fraction of
# full debug information's compile time, and -Og compiles the test code in
# 0.7 of -O1's time (and less than -O0's). The libraries they test keep the
# build type's levels.
function(nimbo_test_debug_level target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE ${NIMBO_TEST_DEBUG_LEVEL} ${NIMBO_TEST_OPT_LEVEL})
  endif()
endfunction()

# Where the install puts what (GNUInstallDirs' names when the top level
# included it).
function(nimbo_install_dir kind out)
  if(DEFINED CMAKE_INSTALL_${kind}DIR)
    set(${out} ${CMAKE_INSTALL_${kind}DIR} PARENT_SCOPE)
  else()
    string(TOLOWER ${kind} _d)
    set(${out} ${_d} PARENT_SCOPE)
  endif()
endfunction()

# An installed program finds the tree's shared libraries relative to itself.
function(nimbo_install_program target)
  nimbo_install_dir(BIN _bin)
  nimbo_install_dir(LIB _lib)
  file(RELATIVE_PATH _rel /prefix/${_bin} /prefix/${_lib})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${_rel}")
  install(TARGETS ${target} RUNTIME DESTINATION ${_bin})
endfunction()

# The link and install shape of a SHARED or DELIVERABLE library (see
# nimbo_library).
function(nimbo_shared_library name deliverable)
  nimbo_install_dir(LIB _lib)
  if(deliverable)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  else()
    string(REGEX REPLACE "^nimbo_" "" _stem ${name})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME nimbo_${_stem})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
      nimbo_install_dir(INCLUDE _inc)
      # A *testing.h header holds the library's seams for tests: not for hosts.
      install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${_inc}/nimbo
        PATTERN "*testing.h" EXCLUDE)
    endif()
  endif()
  # Every symbol it uses is found in what it links. Clang's sanitizers keep
  # their run-time in the program, so those builds cannot say so.
  if(NOT (NIMBO_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  # A packager's versioned name: libX.so.<major> is what programs load,
  # libX.so only what a link needs.
  if(PROJECT_VERSION)
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
  endif()
  if(NOT deliverable)
    nimbo_tree_exports(${name})
  endif()
  # Installed side by side. A library with test seams installs a second link
  # without them in its place (cmake/TestSeams.cmake).
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test_seams.txt)
    install(TARGETS ${name} LIBRARY DESTINATION ${_lib})
  endif()
  set_property(TARGET ${name} PROPERTY NIMBO_SHARED ON)
endfunction()

# What a shared library of the tree exports: the names of the tree's own code
# that cmake/tree_exports.txt lists (one version script for all of them, so
# an inline function or template of one library's header is one object in the
# process, whichever library made it); the template instances of the C++
# library and of outside libraries stay inside the library that made them.
# The script matches mangled names, which begin with the name they belong to
# (a template function's return type comes last): "ns::" is a namespace,
# any other line the start of a global name, whose length is not known.
function(nimbo_tree_exports target)
  set(_list ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tree_exports.txt)
  set(_file ${CMAKE_BINARY_DIR}/nimbo_tree_exports.map)
  get_property(_done GLOBAL PROPERTY NIMBO_TREE_EXPORTS_MAP)
  if(NOT _done)
    file(STRINGS ${_list} _names REGEX "^[^#]")
    # Functions and data, members (const ones too), type information,
    # vtables, VTTs, thread-local wrappers, guards and static locals, thunks.
    set(_forms _Z@ _ZN@ _ZNK@ _ZT[ISVTHW]@ _ZT[ISVTHW]N@ _ZGV@ _ZGVN@ _ZGVZ@ _ZGVZN@ _ZGVZNK@
      _ZZ@ _ZZN@ _ZZNK@ _ZTh*_N@ _ZTh*_NK@ _ZTv*_N@ _ZTv*_NK@ _ZTc*N@)
    set(_map "{\n  global:\n")
    foreach(_n IN LISTS _names)
      if(_n MATCHES "^(.+)::$")
        string(LENGTH "${CMAKE_MATCH_1}" _len)
        set(_starts "${_len}${CMAKE_MATCH_1}")
      else()
        set(_starts "[0-9]${_n}" "[0-9][0-9]${_n}")
      endif()
      foreach(_s IN LISTS _starts)
        foreach(_f IN LISTS _forms)
          string(REPLACE "@" "${_s}*" _p "${_f}")
          string(APPEND _map "    ${_p};\n")
        endforeach()
      endforeach()
    endforeach()
    string(APPEND _map "  local: *;\n};\n")
    file(WRITE ${_file}.in "${_map}")
    configure_file(${_file}.in ${_file} COPYONLY)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
    set_property(GLOBAL PROPERTY NIMBO_TREE_EXPORTS_MAP ON)
  endif()
  target_link_options(${target} PRIVATE -Wl,--version-script=${_file})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_file})
endfunction()

# nimbo_exports(<deliverable> <list file> [TEST <ctest name>])
# What a DELIVERABLE exports: the list names one symbol a line as nm -D
# names it, or "C++ <name>" for a demangled C++ name (nm -DC), where a *
# stands for any text; "#" lines are comments. The link's version script is
# made from it (which also keeps the C++ library's template instances to the
# library), and the test compares the library's dynamic symbols with it.
function(nimbo_exports target list)
  cmake_parse_arguments(E "" "TEST" "" ${ARGN})
  file(STRINGS ${list} _exports REGEX "^[^#]")
  set(_map "{\n  global:\n")
  set(_cxx "")
  foreach(_e IN LISTS _exports)
    if(_e MATCHES "^C\\+\\+ (.+)$")
      set(_name "${CMAKE_MATCH_1}")
      # A quoted name is matched exactly, an unquoted one as a pattern.
      if(_name MATCHES "\\*")
        string(APPEND _cxx "      ${_name};\n")
      else()
        string(APPEND _cxx "      \"${_name}\";\n")
      endif()
    else()
      string(APPEND _map "    ${_e};\n")
    endif()
  endforeach()
  if(_cxx)
    string(APPEND _map "    extern \"C++\" {\n${_cxx}    };\n")
  endif()
  string(APPEND _map "  local: *;\n};\n")
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${_file} CONTENT "${_map}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  target_link_options(${target} PRIVATE -Wl,--version-script=${_file})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_file})
  if(E_TEST AND NIMBO_BUILD_TESTS)
    add_test(NAME ${E_TEST}
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DNM=${CMAKE_NM}
        -DEXPECTED=${list} -P ${NIMBO_SOURCE_ROOT}/cmake/check_exports.cmake)
    set_tests_properties(${E_TEST} PROPERTIES LABELS ${target} TIMEOUT 60)
  endif()
endfunction()

# nimbo_add_test(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>] [TIMEOUT <s>]
#                [INCLUDES <dirs...>] [DEFINITIONS <defs...>] [DEPENDS <targets...>]
#                [PROPERTIES <prop> <value>...] [NO_UNITY] [REALTIME])
# One GoogleTest executable, a unity build unless NO_UNITY; every TEST becomes a CTest case
# (with REALTIME, one of tests/realtime: see nimbo_side_test). The generic test
# helpers (nimbo_testsupport, <nimbotest/...>) are linked into every one. Nothing
# is declared when the tests are off, so callers need no guard.
function(nimbo_add_test name)
  if(NOT NIMBO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_UNITY;REALTIME" "TIMEOUT" "SOURCES;LIBS;LABELS;INCLUDES;DEFINITIONS;DEPENDS;PROPERTIES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(NOT T_NO_UNITY)
    nimbo_unity(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} nimbo_testsupport GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(T_INCLUDES)
    target_include_directories(${name} PRIVATE ${T_INCLUDES})
  endif()
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_PROPERTIES)
    set_target_properties(${name} PROPERTIES ${T_PROPERTIES})
  endif()
  nimbo_warnings(${name})
  nimbo_test_debug_level(${name})
  set_property(GLOBAL APPEND PROPERTY NIMBO_TEST_PROGRAMS ${name})
  set(_unwind "")
  if(NIMBO_TEST_FULL_UNWIND AND NIMBO_SANITIZE MATCHES "address")
    set(_unwind ENVIRONMENT_MODIFICATION "${NIMBO_FULL_UNWIND_ENV}")
  endif()
  if(T_REALTIME)
    set_property(GLOBAL APPEND PROPERTY NIMBO_SIDE_realtime_PROGRAMS ${name})
    set_property(GLOBAL PROPERTY NIMBO_SIDE_${name}_TIMEOUT ${T_TIMEOUT})
    set_property(GLOBAL PROPERTY NIMBO_SIDE_${name}_LABELS "${T_LABELS}")
    set_property(GLOBAL PROPERTY NIMBO_SIDE_${name}_UNWIND "${_unwind}")
    return()
  endif()
  nimbo_discover_tests(${name} ${T_TIMEOUT} "${T_LABELS}" "${_unwind}")
endfunction()

# nimbo_test_helper(<name> SHARED|PROGRAM|STATIC SOURCES <files...> [LIBS <targets...>]
#                   [INCLUDES <dirs...>])
# A library or program that tests load or start (SHARED, PROGRAM: not linked
# into them; give it to the tests with TEST_DEPENDS), or a kit of a folder
# that holds tests only (STATIC: linked into them, with its LIBS and
# INCLUDES). Only while the tests are built.
function(nimbo_test_helper name)
  if(NOT NIMBO_BUILD_TESTS)
    set_property(GLOBAL APPEND PROPERTY NIMBO_TEST_ONLY_NAMES ${name})
    return()
  endif()
  cmake_parse_arguments(H "SHARED;PROGRAM;STATIC" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  set(_scope PRIVATE)
  if(H_SHARED)
    add_library(${name} SHARED ${H_SOURCES})
  elseif(H_PROGRAM)
    add_executable(${name} ${H_SOURCES})
  elseif(H_STATIC)
    add_library(${name} STATIC ${H_SOURCES})
    set(_scope PUBLIC)
  else()
    message(FATAL_ERROR "nimbo_test_helper(${name}): SHARED, PROGRAM or STATIC")
  endif()
  if(H_LIBS)
    target_link_libraries(${name} ${_scope} ${H_LIBS})
  endif()
  if(H_INCLUDES)
    target_include_directories(${name} ${_scope} ${H_INCLUDES})
  endif()
  nimbo_warnings(${name})
  set_property(TARGET ${name} PROPERTY NIMBO_TEST_HELPER ON)
endfunction()

# nimbo_part(<library> <part> RANK <n> SOURCES <files...> [BELOW <parts...>])
# One part of a library in ordered parts: the OBJECT library <library>_<part>,
# which sees the parts named in BELOW. nimbo_library(<library> PARTS ...) puts
# the parts' objects together, gives every part the library's dependencies and
# registers a test that fails when a part uses a symbol that a part of the same
# or a higher rank defines.
function(nimbo_part library part)
  cmake_parse_arguments(P "" "RANK" "SOURCES;BELOW" ${ARGN})
  if(NOT P_SOURCES OR "${P_RANK}" STREQUAL "")
    message(FATAL_ERROR "nimbo_part(${library} ${part}): RANK and SOURCES are required")
  endif()
  set(t ${library}_${part})
  add_library(${t} OBJECT ${P_SOURCES})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS ${_dir}/include)
    target_include_directories(${t} PUBLIC ${_dir}/include)
  endif()
  if(EXISTS ${_dir}/src)
    target_include_directories(${t} PRIVATE ${_dir}/src)
  endif()
  foreach(b IN LISTS P_BELOW)
    target_link_libraries(${t} PUBLIC ${library}_${b})
  endforeach()
  nimbo_warnings(${t})
  set_property(TARGET ${t} PROPERTY NIMBO_PART_RANK ${P_RANK})
endfunction()

# ---------------------------------------------------------------------------
# One way to declare a library, in the shape of CAF's component function:
#
# nimbo_library(<name> [INTERFACE] [SHARED | DELIVERABLE]
#   SHARED                          a shared library of the tree, libnimbo_<name>.so
#                                   (<name> without a second nimbo_): every process
#                                   that uses it holds one copy of its state, whether
#                                   the program, a deliverable or a test links it.
#                                   It exports everything, is installed into lib/
#                                   and its include/ into include/nimbo/
#   DELIVERABLE                     a shared library for hosts outside the tree,
#                                   lib<name>.so, exporting only what its code marks
#                                   (hidden visibility); its folder installs its
#                                   headers and pkg-config file
#                                   A shared library links no static library of the
#                                   tree (nimbo_check_layers stops the configure)
#   SOURCES <files...>              implementation (src/ is a private include dir,
#                                   include/ the public one, when they exist)
#   PARTS <parts...>                or: the library is made of the parts declared
#   PARTS_TEST <ctest name>         before with nimbo_part (SOURCES may add more);
#                                   the test checks that they point down
#   PUBLIC <targets...>             what users of <name> see
#   PRIVATE <targets...>            what only <name>'s own sources use
#   EMBEDS <targets...>             (DELIVERABLE) static libraries of the tree built
#                                   into it, hidden: only for one that no program
#                                   links beside it
#   PRIVATE_INCLUDES <dirs...>
#   NO_UNITY                        no unity build of the library, its parts, kit
#                                   and test programs (see nimbo_unity)
#   TESTS <files...>                one GoogleTest program <name>_test (src/ and tests/
#   TEST_LIBS <targets...>          of the library are on its include path)
#   TEST_AREAS                      also every folder below tests/ that holds a
#                                   *_test.cpp (an area: all its .cpp; tests/a/b is
#                                   area a_b; fuzz/ and data/ skipped) in <name>_test
#   TEST_APART <area>|<prog>=<area>,<area>...
#                                   areas in a program of their own, <name>_<area>_test
#                                   or <name>_<prog>_test (a global test environment,
#                                   or a link that would change the others' stack)
#   TEST_AREA_LIBS <area>=<target>  what one area links beside TEST_LIBS
#   TEST_INCLUDES <dirs...>
#   TEST_DEFINITIONS <defs...>
#   TEST_DEPENDS <targets...>       built before the tests (nimbo_test_helper)
#   TEST_PROPERTIES <prop> <value>  set on every test program
#   FRAME_LIMIT <bytes>             no stack frame of the library above it (an error;
#                                   not checked under the sanitizers)
#   TEST_TIMEOUT <s>
#   TEST_SUPPORT <files...>         <name>_testsupport: fixtures and fakes upper tests
#   TEST_SUPPORT_LIBS <targets...>  compose (header-only when no .cpp is given); its
#   TEST_SUPPORT_INCLUDES <dirs...> users see tests/ (and these); its .cpp see src/
#   TEST_SUPPORT_DEFINITIONS <defs...>
#   BENCH <files...>                bench_<name> in <build>/bench; with BENCH_EACH one
#   BENCH_LIBS <targets...>         program per file, bench_<name>_<file stem> (a stem
#   BENCH_INCLUDES <dirs...>        equal to <name> gives bench_<name>). A bench
#   BENCH_SYSTEM_INCLUDES <dirs...> links no test kit: it builds without the tests.
#
# The folder's position in NIMBO_DIRS is its layer; nimbo_check_layers() fails the
# configure when a library links one declared in a later folder.
function(nimbo_library name)
  cmake_parse_arguments(L "INTERFACE;SHARED;DELIVERABLE;TEST_AREAS;BENCH_EACH;NO_UNITY" "TEST_TIMEOUT;PARTS_TEST;FRAME_LIMIT"
    "SOURCES;PARTS;PUBLIC;PRIVATE;EMBEDS;PRIVATE_INCLUDES;TESTS;TEST_APART;TEST_LIBS;TEST_AREA_LIBS;TEST_INCLUDES;TEST_DEFINITIONS;TEST_DEPENDS;TEST_PROPERTIES;TEST_SUPPORT;TEST_SUPPORT_LIBS;TEST_SUPPORT_INCLUDES;TEST_SUPPORT_DEFINITIONS;BENCH;BENCH_LIBS;BENCH_INCLUDES;BENCH_SYSTEM_INCLUDES"
    ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(L_INTERFACE)
    add_library(${name} INTERFACE)
    if(EXISTS ${_dir}/include)
      target_include_directories(${name} INTERFACE ${_dir}/include)
    endif()
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  else()
    set(_srcs ${L_SOURCES})
    set(_part_lines "")
    foreach(p IN LISTS L_PARTS)
      if(NOT TARGET ${name}_${p})
        message(FATAL_ERROR "nimbo_library(${name}): part ${p} was not declared with nimbo_part")
      endif()
      list(APPEND _srcs $<TARGET_OBJECTS:${name}_${p}>)
      if(NOT L_NO_UNITY)
        nimbo_unity(${name}_${p})
      endif()
      target_link_libraries(${name}_${p} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
      if(L_PRIVATE_INCLUDES)
        target_include_directories(${name}_${p} PRIVATE ${L_PRIVATE_INCLUDES})
      endif()
      get_property(_rank TARGET ${name}_${p} PROPERTY NIMBO_PART_RANK)
      string(APPEND _part_lines "${_rank} ${p} $<JOIN:$<TARGET_OBJECTS:${name}_${p}>, >\n")
    endforeach()
    if(NOT _srcs)
      message(FATAL_ERROR "nimbo_library(${name}): no SOURCES")
    endif()
    if(L_SHARED OR L_DELIVERABLE)
      add_library(${name} SHARED ${_srcs})
      nimbo_shared_library(${name} ${L_DELIVERABLE})
    else()
      add_library(${name} STATIC ${_srcs})
    endif()
    if(EXISTS ${_dir}/include)
      target_include_directories(${name} PUBLIC ${_dir}/include)
    endif()
    if(EXISTS ${_dir}/src)
      target_include_directories(${name} PRIVATE ${_dir}/src)
    endif()
    if(L_PRIVATE_INCLUDES)
      target_include_directories(${name} PRIVATE ${L_PRIVATE_INCLUDES})
    endif()
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE} ${L_EMBEDS})
    if(L_EMBEDS)
      if(NOT L_DELIVERABLE)
        message(FATAL_ERROR "nimbo_library(${name}): only a DELIVERABLE EMBEDS static libraries")
      endif()
      set_property(TARGET ${name} PROPERTY NIMBO_EMBEDS ${L_EMBEDS})
    endif()
    nimbo_warnings(${name})
    if(NOT L_NO_UNITY)
      nimbo_unity(${name})
    endif()
    # The sanitizers' red zones widen every frame: the limit holds without them.
    if(L_FRAME_LIMIT AND NOT NIMBO_SANITIZE)
      target_compile_options(${name} PRIVATE -Werror=frame-larger-than=${L_FRAME_LIMIT})
    endif()
    if(L_PARTS AND L_PARTS_TEST AND NIMBO_BUILD_TESTS)
      file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_parts.txt CONTENT "${_part_lines}")
      find_program(NIMBO_CXXFILT NAMES c++filt)
      add_test(NAME ${L_PARTS_TEST}
        COMMAND ${CMAKE_COMMAND} -DLAYERS=${CMAKE_CURRENT_BINARY_DIR}/${name}_parts.txt
          -DNM=${CMAKE_NM} -DCXXFILT=${NIMBO_CXXFILT} -DWHAT=${name}
          -P ${NIMBO_SOURCE_ROOT}/cmake/part_check.cmake)
      set_tests_properties(${L_PARTS_TEST} PROPERTIES LABELS ${name} TIMEOUT 120)
    endif()
  endif()
  set_property(TARGET ${name} PROPERTY NIMBO_LAYER ${NIMBO_CURRENT_LAYER})
  set_property(TARGET ${name} PROPERTY NIMBO_FOLDER ${NIMBO_CURRENT_FOLDER})
  set_property(GLOBAL APPEND PROPERTY NIMBO_LIBRARIES ${name})

  set(_support_cpp "")
  if(NOT NIMBO_BUILD_TESTS AND L_TEST_SUPPORT)
    set_property(GLOBAL APPEND PROPERTY NIMBO_TEST_ONLY_NAMES ${name}_testsupport)
  endif()
  if(NIMBO_BUILD_TESTS AND L_TEST_SUPPORT)
    set(_cpp ${L_TEST_SUPPORT})
    list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
    foreach(f IN LISTS _cpp)
      get_filename_component(_abs ${f} ABSOLUTE)
      list(APPEND _support_cpp ${_abs})
    endforeach()
    if(_cpp)
      add_library(${name}_testsupport STATIC ${_cpp})
      target_include_directories(${name}_testsupport PUBLIC ${_dir}/tests
        ${L_TEST_SUPPORT_INCLUDES})
      if(EXISTS ${_dir}/src)
        target_include_directories(${name}_testsupport PRIVATE ${_dir}/src)
      endif()
      target_link_libraries(${name}_testsupport PUBLIC ${name} ${L_TEST_SUPPORT_LIBS}
        nimbo_testsupport GTest::gtest GTest::gmock)
      if(L_TEST_SUPPORT_DEFINITIONS)
        target_compile_definitions(${name}_testsupport PRIVATE ${L_TEST_SUPPORT_DEFINITIONS})
      endif()
      nimbo_warnings(${name}_testsupport)
      if(NOT L_NO_UNITY)
        nimbo_unity(${name}_testsupport)
      endif()
    else()
      add_library(${name}_testsupport INTERFACE)
      target_include_directories(${name}_testsupport INTERFACE ${_dir}/tests
        ${L_TEST_SUPPORT_INCLUDES})
      target_link_libraries(${name}_testsupport INTERFACE ${name} ${L_TEST_SUPPORT_LIBS}
        nimbo_testsupport)
    endif()
    set_property(TARGET ${name}_testsupport PROPERTY NIMBO_LAYER ${NIMBO_CURRENT_LAYER})
    set_property(TARGET ${name}_testsupport PROPERTY NIMBO_FOLDER ${NIMBO_CURRENT_FOLDER})
    set_property(GLOBAL APPEND PROPERTY NIMBO_LIBRARIES ${name}_testsupport)
  endif()

  set(_tl ${name} ${L_TEST_LIBS})
  if(TARGET ${name}_testsupport)
    list(APPEND _tl ${name}_testsupport)
  endif()
  set(_to 120)
  if(L_TEST_TIMEOUT)
    set(_to ${L_TEST_TIMEOUT})
  endif()
  set(_ti ${L_TEST_INCLUDES})
  foreach(d src tests)
    if(EXISTS ${_dir}/${d})
      list(APPEND _ti ${_dir}/${d})
    endif()
  endforeach()
  set(_common TIMEOUT ${_to} INCLUDES ${_ti} DEFINITIONS ${L_TEST_DEFINITIONS}
    DEPENDS ${L_TEST_DEPENDS} PROPERTIES ${L_TEST_PROPERTIES})
  if(L_NO_UNITY)
    list(APPEND _common NO_UNITY)
  endif()
  # The areas' sources: in <name>_test, or in the program TEST_APART gives them.
  set(_main_srcs ${L_TESTS})
  set(_main_libs "")
  set(_apart_progs "")
  if(L_TEST_AREAS)
    set(_apart_of "")
    foreach(_a IN LISTS L_TEST_APART)
      if(_a MATCHES "^([^=]+)=(.+)$")
        set(_prog ${CMAKE_MATCH_1})
        string(REPLACE "," ";" _members "${CMAKE_MATCH_2}")
      else()
        set(_prog ${_a})
        set(_members ${_a})
      endif()
      list(APPEND _apart_progs ${_prog})
      set(_apart_srcs_${_prog} "")
      set(_apart_libs_${_prog} "")
      foreach(_m IN LISTS _members)
        set(_apart_of_${_m} ${_prog})
        list(APPEND _apart_of ${_m})
      endforeach()
    endforeach()
    file(GLOB_RECURSE _area_tests CONFIGURE_DEPENDS ${_dir}/tests/*_test.cpp)
    set(_area_dirs "")
    foreach(f IN LISTS _area_tests)
      get_filename_component(_d ${f} DIRECTORY)
      if(NOT _d STREQUAL "${_dir}/tests")
        list(APPEND _area_dirs ${_d})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _area_dirs)
    list(SORT _area_dirs)
    set(_seen "")
    foreach(_area_dir IN LISTS _area_dirs)
      file(RELATIVE_PATH _rel ${_dir}/tests ${_area_dir})
      if(_rel MATCHES "(^|/)(fuzz|data)(/|$)")
        continue()
      endif()
      string(REPLACE "/" "_" _area ${_rel})
      list(APPEND _seen ${_area})
      file(GLOB _srcs CONFIGURE_DEPENDS ${_area_dir}/*.cpp)
      if(_support_cpp)
        list(REMOVE_ITEM _srcs ${_support_cpp})
      endif()
      set(_extra "")
      foreach(_pair IN LISTS L_TEST_AREA_LIBS)
        if(_pair MATCHES "^${_area}=(.+)$")
          list(APPEND _extra ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(_area IN_LIST _apart_of)
        set(_prog ${_apart_of_${_area}})
        list(APPEND _apart_srcs_${_prog} ${_srcs})
        list(APPEND _apart_libs_${_prog} ${_extra})
      else()
        list(APPEND _main_srcs ${_srcs})
        list(APPEND _main_libs ${_extra})
      endif()
    endforeach()
    foreach(_m IN LISTS _apart_of)
      if(NOT _m IN_LIST _seen)
        message(FATAL_ERROR "nimbo_library(${name}): TEST_APART names ${_m}, which is no area of tests/")
      endif()
    endforeach()
  elseif(L_TEST_APART OR L_TEST_AREA_LIBS)
    message(FATAL_ERROR "nimbo_library(${name}): TEST_APART and TEST_AREA_LIBS need TEST_AREAS")
  endif()
  if(_main_srcs)
    list(REMOVE_DUPLICATES _main_libs)
    nimbo_add_test(${name}_test SOURCES ${_main_srcs} LIBS ${_tl} ${_main_libs} ${_common}
      LABELS ${name})
  endif()
  # ctest -L <name> runs them all (a label is a pattern), -L <name>_<prog> one.
  foreach(_prog IN LISTS _apart_progs)
    if(_apart_srcs_${_prog})
      list(REMOVE_DUPLICATES _apart_libs_${_prog})
      nimbo_add_test(${name}_${_prog}_test SOURCES ${_apart_srcs_${_prog}}
        LIBS ${_tl} ${_apart_libs_${_prog}} ${_common} LABELS ${name}_${_prog})
    endif()
  endforeach()

  if(L_BENCH)
    set(_benches "")
    if(L_BENCH_EACH)
      foreach(_src IN LISTS L_BENCH)
        get_filename_component(_stem ${_src} NAME_WE)
        string(REGEX REPLACE "_bench$" "" _stem ${_stem})
        if(_stem STREQUAL name)
          list(APPEND _benches "bench_${name}=${_src}")
        else()
          list(APPEND _benches "bench_${name}_${_stem}=${_src}")
        endif()
      endforeach()
    else()
      list(JOIN L_BENCH "," _all)
      list(APPEND _benches "bench_${name}=${_all}")
    endif()
    set(_bi ${L_BENCH_INCLUDES})
    if(EXISTS ${_dir}/src)
      list(APPEND _bi ${_dir}/src)
    endif()
    foreach(_b IN LISTS _benches)
      string(REGEX MATCH "^[^=]+" _bname "${_b}")
      string(REGEX REPLACE "^[^=]+=" "" _bsrc "${_b}")
      string(REPLACE "," ";" _bsrc "${_bsrc}")
      nimbo_add_bench(${_bname} SOURCES ${_bsrc} LIBS ${name} ${L_BENCH_LIBS} INCLUDES ${_bi}
        SYSTEM_INCLUDES ${L_BENCH_SYSTEM_INCLUDES})
    endforeach()
  endif()
endfunction()

# nimbo_add_bench(<name> SOURCES <files...> LIBS <targets...> [INCLUDES <dirs...>]
#                 [SYSTEM_INCLUDES <dirs...>] [DEFINITIONS <defs...>])
# A Google Benchmark program in <build>/bench, which `make bench` runs. It
# builds without the tests too: it may link nimbo_testsupport, not a library's
# test kit.
function(nimbo_add_bench name)
  if(NOT NIMBO_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;INCLUDES;SYSTEM_INCLUDES;DEFINITIONS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  # Every layer's benchmarks may time a reference in turns with their subject.
  if(TARGET nimbo_benchsupport)
    target_link_libraries(${name} PRIVATE nimbo_benchsupport)
  endif()
  if(B_INCLUDES)
    target_include_directories(${name} PRIVATE ${B_INCLUDES})
  endif()
  if(B_SYSTEM_INCLUDES)
    target_include_directories(${name} SYSTEM PRIVATE ${B_SYSTEM_INCLUDES})
  endif()
  if(B_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${B_DEFINITIONS})
  endif()
  nimbo_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY NIMBO_BENCH_PROGRAMS ${name})
endfunction()

# nimbo_add_fuzz(<name> SOURCE <file> LIBS <targets...> CORPUS <dir> [INCLUDES <dirs...>]
#                [OPTIONS <libFuzzer flags...>])
# A target defining LLVMFuzzerTestOneInput. With -DNIMBO_FUZZ=ON (clang, `make fuzz`)
# it links libFuzzer and runs under the sanitizers; otherwise a small main replays
# every file of CORPUS, registered as the ctest case Fuzz.<name>.
function(nimbo_add_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS;INCLUDES;OPTIONS" ${ARGN})
  if(NOT IS_ABSOLUTE "${F_CORPUS}")
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  endif()
  if(NOT EXISTS ${F_CORPUS})
    message(FATAL_ERROR "nimbo_add_fuzz(${name}): corpus folder ${F_CORPUS} is missing")
  endif()
  # Fuzz targets are tests: `make fuzz` builds them with the tests on.
  if(NOT NIMBO_BUILD_TESTS)
    return()
  endif()
  if(NIMBO_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCE})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    string(REPLACE ";" " " _opts "${F_OPTIONS}")
    set_property(GLOBAL APPEND PROPERTY NIMBO_FUZZ_TARGETS "fuzz_${name}=${F_CORPUS}=${_opts}")
    add_dependencies(nimbo_fuzz_all fuzz_${name})
  else()
    # The replay's main is compiled once (tests/support), the harness at the
    # test programs' levels.
    add_executable(fuzz_${name} ${F_SOURCE})
    target_link_libraries(fuzz_${name} PRIVATE nimbo_fuzz_replay)
    nimbo_test_debug_level(fuzz_${name})
    add_test(NAME Fuzz.${name} COMMAND fuzz_${name} ${F_CORPUS})
    set_property(GLOBAL APPEND PROPERTY NIMBO_SCHEMA_PCH_PROGRAMS fuzz_${name})
    set_tests_properties(Fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS} Threads::Threads)
  if(F_INCLUDES)
    target_include_directories(fuzz_${name} PRIVATE ${F_INCLUDES})
  endif()
  foreach(d src tests)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d})
      target_include_directories(fuzz_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    endif()
  endforeach()
  nimbo_warnings(fuzz_${name})
endfunction()

# The targets that target links itself (PUBLIC, PRIVATE or INTERFACE), aliases
# resolved; names that are no targets (system libraries, flags) are left out.
function(nimbo_direct_links target out)
  get_target_property(_type ${target} TYPE)
  set(_deps "")
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_d ${target} LINK_LIBRARIES)
    if(_d)
      list(APPEND _deps ${_d})
    endif()
  endif()
  get_target_property(_d ${target} INTERFACE_LINK_LIBRARIES)
  if(_d)
    list(APPEND _deps ${_d})
  endif()
  set(_targets "")
  foreach(dep IN LISTS _deps)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(TARGET ${dep})
      get_target_property(_alias ${dep} ALIASED_TARGET)
      if(_alias)
        set(dep ${_alias})
      endif()
      list(APPEND _targets ${dep})
    endif()
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# Fails the configure when a library declared with nimbo_library links one that
# stands in a later (upper) folder of NIMBO_DIRS, and when a shared library
# links a static one of the tree (other than one its DELIVERABLE EMBEDS): the
# static library's objects, and with them its state, would exist once inside
# the shared library and once more in every program that links it beside.
function(nimbo_check_layers)
  get_property(_libs GLOBAL PROPERTY NIMBO_LIBRARIES)
  set(_bad "")
  set(_twice "")
  foreach(lib IN LISTS _libs)
    get_property(_layer TARGET ${lib} PROPERTY NIMBO_LAYER)
    get_target_property(_type ${lib} TYPE)
    get_property(_embeds TARGET ${lib} PROPERTY NIMBO_EMBEDS)
    nimbo_direct_links(${lib} _deps)
    foreach(dep IN LISTS _deps)
      get_property(_dl TARGET ${dep} PROPERTY NIMBO_LAYER)
      if("${_dl}" STREQUAL "")
        continue()
      endif()
      get_property(_f1 TARGET ${lib} PROPERTY NIMBO_FOLDER)
      get_property(_f2 TARGET ${dep} PROPERTY NIMBO_FOLDER)
      if(_dl GREATER _layer)
        string(APPEND _bad "\n  ${lib} (${_f1}) links ${dep} (${_f2}), which stands above it")
      endif()
      get_target_property(_dt ${dep} TYPE)
      if(_type STREQUAL "SHARED_LIBRARY" AND _dt STREQUAL "STATIC_LIBRARY" AND NOT dep IN_LIST _embeds)
        string(APPEND _twice "\n  ${lib} (${_f1}) links ${dep} (${_f2}): declare ${dep} SHARED")
      endif()
    endforeach()
  endforeach()
  if(_bad)
    message(FATAL_ERROR "Layer order broken:${_bad}")
  endif()
  if(_twice)
    message(FATAL_ERROR "A shared library links a static one of the tree, which would exist twice in a process:${_twice}")
  endif()
endfunction()

# nimbo_add_folders(<dirs...>): the folders' CMakeLists in order, lowest layer
# first; a folder's position is its layer. A listed folder without a
# CMakeLists.txt stops the configure, and so does a library a folder declares
# by hand (every library goes through nimbo_library; the OBJECT parts of one,
# test helpers and the test-support targets are its own). At the end the
# layer order is checked and the test programs get their precompiled headers.
macro(nimbo_add_folders)
  set(NIMBO_CURRENT_LAYER 0)
  foreach(_nimbo_dir IN ITEMS ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_nimbo_dir}/CMakeLists.txt)
      message(FATAL_ERROR "NIMBO_DIRS lists ${_nimbo_dir}, which has no CMakeLists.txt")
    endif()
    set(NIMBO_CURRENT_FOLDER ${_nimbo_dir})
    add_subdirectory(${_nimbo_dir})
    nimbo_check_declared(${_nimbo_dir})
    math(EXPR NIMBO_CURRENT_LAYER "${NIMBO_CURRENT_LAYER} + 1")
  endforeach()
  nimbo_check_layers()
  nimbo_check_test_only_links(${ARGN})
  nimbo_setup_test_pch()
endmacro()

# Without the tests their kits and helpers are not declared, and a name that
# is no target would reach the linker as -l<name> and fail only when built:
# the configure stops instead when a target links one of them.
function(nimbo_check_test_only_links)
  get_property(_names GLOBAL PROPERTY NIMBO_TEST_ONLY_NAMES)
  set(_bad "")
  foreach(dir IN LISTS ARGN)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS _targets)
      get_target_property(_type ${t} TYPE)
      set(_deps "")
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_d ${t} LINK_LIBRARIES)
        if(_d)
          list(APPEND _deps ${_d})
        endif()
      endif()
      get_target_property(_d ${t} INTERFACE_LINK_LIBRARIES)
      if(_d)
        list(APPEND _deps ${_d})
      endif()
      foreach(dep IN LISTS _deps)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
        if(NOT TARGET ${dep} AND (dep IN_LIST _names OR dep MATCHES "_testsupport$"))
          string(APPEND _bad "\n  ${t} (${dir}) links ${dep}, a test-only target")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(_bad)
    message(FATAL_ERROR "Built without the tests, yet linked to their targets:${_bad}")
  endif()
endfunction()

function(nimbo_check_declared dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS _targets)
    get_target_property(_type ${t} TYPE)
    get_property(_has TARGET ${t} PROPERTY NIMBO_LAYER SET)
    get_property(_helper TARGET ${t} PROPERTY NIMBO_TEST_HELPER)
    if(_type STREQUAL "OBJECT_LIBRARY")
      # A part: the layer of its folder.
      set_property(TARGET ${t} PROPERTY NIMBO_LAYER ${NIMBO_CURRENT_LAYER})
      set_property(TARGET ${t} PROPERTY NIMBO_FOLDER ${dir})
      set_property(GLOBAL APPEND PROPERTY NIMBO_LIBRARIES ${t})
    elseif(_type MATCHES "LIBRARY$" AND NOT _has AND NOT _helper)
      message(FATAL_ERROR "${dir} declares the library ${t} by hand: use nimbo_library")
    endif()
  endforeach()
endfunction()

# Test programs share precompiled headers: GoogleTest and gMock, and for the
# programs that link the schema, also its two largest generated headers. One
# host program builds each set; the others reuse it (ccache takes them with
# sloppiness pch_defines,time_macros, which the Makefile sets). A header is
# only usable with the flags it was built with: the programs that link a
# library in NIMBO_PCH_FLAG_LIBS (Poco's defines come with cloudsim) get a
# host that links it too, and programs with Qt in their closure (its -fPIC)
# go without.
set(NIMBO_PCH_SCHEMA_HEADERS structcfg.pb.h structrest.pb.h)
set(NIMBO_PCH_FLAG_LIBS mtpbstruct cloudsim)
# The precompiled-header host of a program: none (empty) when Qt is in its
# closure, else <prefix>_<flag libs> (<prefix>_gtest without any) made on
# first use. Kind test: nimbo_pch_, GoogleTest and gMock with the schema;
# replay (a fuzz target's): the schema at the tests' flags; bench: the schema
# at the benchmarks'. schema_only: none unless the closure has the schema.
function(nimbo_pch_host p kind schema_only out)
  set(${out} "" PARENT_SCOPE)
  nimbo_link_closure(${p} _closure)
  set(_with "")
  foreach(t IN LISTS p _closure)
    if(t IN_LIST NIMBO_PCH_FLAG_LIBS)
      list(APPEND _with ${t})
    endif()
    # Qt's imported targets are seen only in their folder: look at the names.
    get_target_property(_type ${t} TYPE)
    set(_raw "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_raw ${t} LINK_LIBRARIES)
    endif()
    get_target_property(_iraw ${t} INTERFACE_LINK_LIBRARIES)
    if("${_raw};${_iraw}" MATCHES "Qt[0-9]*::")
      return()
    endif()
  endforeach()
  # With cloudsim's headers too such a program parses little of the schema
  # itself: its own host would cost more than it saves.
  if(schema_only AND (NOT "mtpbstruct" IN_LIST _with OR "cloudsim" IN_LIST _with))
    return()
  endif()
  list(REMOVE_DUPLICATES _with)
  list(SORT _with)
  list(JOIN _with "_" _key)
  set(_prefix nimbo_pch)
  if(NOT kind STREQUAL "test")
    set(_prefix nimbo_${kind}_pch)
  endif()
  set(_host ${_prefix}_gtest)
  if(_key)
    set(_host ${_prefix}_${_key})
  endif()
  if(NOT TARGET ${_host})
    add_executable(${_host} ${CMAKE_BINARY_DIR}/nimbo_pch_host.cpp)
    nimbo_warnings(${_host})
    set(_headers "")
    if(kind STREQUAL "test")
      target_link_libraries(${_host} PRIVATE ${_with} GTest::gtest GTest::gmock Threads::Threads)
      set(_headers <gtest/gtest.h> <gmock/gmock.h>)
    else()
      target_link_libraries(${_host} PRIVATE ${_with} Threads::Threads)
    endif()
    if(NOT kind STREQUAL "bench")
      nimbo_test_debug_level(${_host})
    endif()
    if("mtpbstruct" IN_LIST _with)
      foreach(h IN LISTS NIMBO_PCH_SCHEMA_HEADERS)
        list(APPEND _headers "\"${h}\"")
      endforeach()
    endif()
    target_precompile_headers(${_host} PRIVATE ${_headers})
  endif()
  set(${out} ${_host} PARENT_SCOPE)
endfunction()

# Each program of the list reuses its host's headers, where it has one.
function(nimbo_reuse_pch programs kind schema_only)
  foreach(p IN LISTS programs)
    nimbo_pch_host(${p} ${kind} ${schema_only} _host)
    if(_host)
      target_precompile_headers(${p} REUSE_FROM ${_host})
    endif()
  endforeach()
endfunction()

# The test programs all get a host; the fuzz targets' replays and the
# benchmarks only where they link the schema (their own parse is small).
function(nimbo_setup_test_pch)
  if(NOT NIMBO_PCH)
    return()
  endif()
  set(_main ${CMAKE_BINARY_DIR}/nimbo_pch_host.cpp)
  file(WRITE ${_main}.in "int main() { return 0; }\n")
  configure_file(${_main}.in ${_main} COPYONLY)
  if(NIMBO_BUILD_TESTS)
    get_property(_programs GLOBAL PROPERTY NIMBO_TEST_PROGRAMS)
    get_property(_replays GLOBAL PROPERTY NIMBO_SCHEMA_PCH_PROGRAMS)
    nimbo_reuse_pch("${_programs}" test OFF)
    nimbo_reuse_pch("${_replays}" replay ON)
  endif()
  get_property(_benches GLOBAL PROPERTY NIMBO_BENCH_PROGRAMS)
  nimbo_reuse_pch("${_benches}" bench ON)
endfunction()
