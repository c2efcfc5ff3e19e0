include(GoogleTest)

# Every ctest test gets this limit, so that a hang fails in minutes.
set(TANDEM_TEST_TIMEOUT 120)

# Registers a GoogleTest program with ctest, each of its tests with the
# project's time limit; selftest_main lets it outlive a broken pipe.
function(tandem_add_gtest target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE tandem_build_rules selftest_support selftest_main GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${TANDEM_TEST_TIMEOUT})
endfunction()
