# One library target per deliverable, one test executable per library.

set(VELTRA_PCH_HEADERS <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex>
    <optional> <string> <string_view> <unordered_map> <utility> <variant> <vector>)

# veltra_library(NAME TYPE <SHARED|STATIC> SOURCES_DIRS dir... [LINK libs...])
# Gathers every .cpp below the given folders (tests excluded).
function(veltra_library name)
  cmake_parse_arguments(ARG "" "TYPE" "SOURCE_DIRS;LINK;PRIVATE_LINK" ${ARGN})
  set(sources)
  foreach(dir ${ARG_SOURCE_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/Tests/")
  if(NOT sources)
    return()  # a deliverable gains its target with its first source
  endif()
  add_library(${name} ${ARG_TYPE} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  target_precompile_headers(${name} PRIVATE ${VELTRA_PCH_HEADERS})
endfunction()

# veltra_tests(NAME DIR dir LINK libs...)
# One executable from every .cpp below DIR. Suites named *Integration* are labelled
# "integration" (they talk to a local server), *Browser* "browser" (they start Chromium),
# every other suite "unit". The label comes from the suite name alone ("Suite.Test" and
# "Prefix/Suite.Test/0": a test name holds no dot), and each label has its own time limit so
# that a hung test fails instead of waiting for ctest's default of 1,500 s.
set(VELTRA_TEST_TIMEOUT_unit 60)
set(VELTRA_TEST_TIMEOUT_integration 120)
set(VELTRA_TEST_TIMEOUT_browser 180)
function(veltra_tests name)
  cmake_parse_arguments(ARG "" "DIR" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/fuzz/")  # fuzz targets build with their own options
  if(NOT sources)
    return()
  endif()
  foreach(lib ${ARG_LINK})
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} TestSupport GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} PRIVATE ${VELTRA_PCH_HEADERS} <gtest/gtest.h>)
  set(env "VELTRA_TEST_BINARY_DIR=${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${name} TEST_FILTER "-*Integration*.*:*Browser*.*"
    PROPERTIES LABELS unit TIMEOUT ${VELTRA_TEST_TIMEOUT_unit} ENVIRONMENT "${env}"
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${name} TEST_FILTER "*Integration*.*"
    PROPERTIES LABELS integration TIMEOUT ${VELTRA_TEST_TIMEOUT_integration} ENVIRONMENT "${env}"
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${name} TEST_FILTER "*Browser*.*"
    PROPERTIES LABELS browser TIMEOUT ${VELTRA_TEST_TIMEOUT_browser} ENVIRONMENT "${env}"
    RUN_SERIAL TRUE DISCOVERY_TIMEOUT 60)
endfunction()
