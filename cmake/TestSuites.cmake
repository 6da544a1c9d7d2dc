# Run after the test program is linked: lists its tests and writes one CTest test per test
# suite (the suite's cases in one process, `--gtest_filter=Suite.*`), so that a run starts a
# few hundred processes instead of one per case; a failing case is named in the test's output
# ("[  FAILED  ] Suite.Case"). With ONLY set, a single test of that name runs the cases whose
# names contain it.
#
#   cmake -D PROGRAM=... -D OUTPUT=... -D ENVIRONMENT=... [-D ONLY=Word] -P TestSuites.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()

set(tests "")
if(ONLY)
  string(APPEND tests "add_test([=[${ONLY}]=] [=[${PROGRAM}]=] [=[--gtest_filter=*${ONLY}*]=])\n"
         "set_tests_properties([=[${ONLY}]=] PROPERTIES ENVIRONMENT [=[${ENVIRONMENT}]=])\n")
else()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # A suite's line is its name and a dot at the start ("Suite.", "Prefix/Suite.",
    # "Suite/0.  # TypeParam = ..."); its cases follow, indented.
    if(line MATCHES "^([^ ]+)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND tests
             "add_test([=[${suite}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
             "set_tests_properties([=[${suite}]=] PROPERTIES ENVIRONMENT [=[${ENVIRONMENT}]=])\n")
    endif()
  endforeach()
endif()
file(WRITE ${OUTPUT} "${tests}")
