# Shared helpers for the project's CMake files.

find_package(GTest QUIET)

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
