# Run after a test program is linked (see GoogleTestCases.cmake): writes OUTPUT, the CTest lines
# of its cases (or suites). Parameters: PROGRAM RUNNER PREFIX LABEL TIMEOUT PER_SUITE OUTPUT.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# The listing: "Suite." lines, each followed by "  Case" lines; parameterised ones carry
# "  # GetParam() = ..." comments, which are dropped.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite "")
set(count 0)
# A case that GoogleTest skips shows as skipped; a suite runs several, so it does not.
if(PER_SUITE)
  set(skip "")
else()
  set(skip " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\] 1 test]==]")
endif()
macro(add_one name filter)
  string(APPEND script
    "add_test([==[${PREFIX}/${name}]==] ${RUNNER} [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${PREFIX}/${name}]==] PROPERTIES LABELS ${LABEL} TIMEOUT ${TIMEOUT}${skip})\n")
  math(EXPR count "${count} + 1")
endmacro()
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(PER_SUITE)
      add_one("${suite}" "${suite}.*")
    endif()
  elseif(line MATCHES "^  +([^ ]+)$" AND NOT PER_SUITE)
    add_one("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test cases:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${script}")
