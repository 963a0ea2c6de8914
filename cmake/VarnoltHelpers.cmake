# Shared helpers for the project's CMake files.

find_package(GTest QUIET)
# A cross build has no GoogleTest for its target: it builds one from the
# source that Debian's googletest package installs.
set(VARNOLT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT GTest_FOUND AND CMAKE_CROSSCOMPILING AND VARNOLT_BUILD_TESTS
   AND EXISTS ${VARNOLT_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its CMake file names the targets GTest::gtest, GTest::gmock and so on.
  add_subdirectory(${VARNOLT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# varnolt_add_test(NAME SOURCES src... LIBS lib... [ENV var=value...] [LABELS label...])
# Builds one GoogleTest executable and registers it with CTest under NAME.
# Tests include the shared helpers of tests/support as "support/NAME.h".
function(varnolt_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
