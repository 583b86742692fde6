# The discovery of a test executable's tests (run after its build by gtest_discover_tests, as
# CMake's own script, which this runs first), less the rule that CMake's script gives every test:
# "skipped" wherever its output holds gtest's skip line. That rule outranks the exit status, so
# a failing test that printed a child's skip line read as skipped; the test executables' main
# answers a skip of its own with the SKIP_RETURN_CODE instead (TestSupport/TestMain.cpp).
include(${CMAKE_ROOT}/Modules/GoogleTestAddTests.cmake)
file(READ "${CTEST_FILE}" tests)
string(REPLACE "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] " "" tests "${tests}")
if(tests MATCHES "SKIP_REGULAR_EXPRESSION")
  message(FATAL_ERROR "${CTEST_FILE}: CMake's skip rule is still there (its script changed?)")
endif()
file(WRITE "${CTEST_FILE}" "${tests}")
