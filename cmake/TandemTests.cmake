include(GoogleTest)

# Every ctest test gets this limit, so that a hang fails in minutes.
set(TANDEM_TEST_TIMEOUT 120)

# Under an emulator (Wine) the test list is read when ctest starts rather than
# at build time, and a cold start may take a while.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(TANDEM_DISCOVERY_MODE PRE_TEST)
else()
  set(TANDEM_DISCOVERY_MODE POST_BUILD)
endif()

# Registers a GoogleTest program with ctest, each of its tests with the
# project's time limit; selftest_main lets it outlive a broken pipe.
#   tandem_add_gtest(target source... [NOT_ON_WINDOWS test...])
# The tests named after NOT_ON_WINDOWS (GoogleTest patterns) are left out of
# a Windows build's ctest; each call says why beside them.
function(tandem_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "NOT_ON_WINDOWS")
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE tandem_build_rules selftest_support selftest_main GTest::gtest)
  set(filter)
  if(WIN32 AND ARG_NOT_ON_WINDOWS)
    list(JOIN ARG_NOT_ON_WINDOWS ":" left_out)
    set(filter TEST_FILTER "*-${left_out}")
  endif()
  gtest_discover_tests(${target}
    ${filter}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE ${TANDEM_DISCOVERY_MODE}
    PROPERTIES TIMEOUT ${TANDEM_TEST_TIMEOUT})
endfunction()
