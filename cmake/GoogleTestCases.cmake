# Registers the GoogleTest cases of a test program with CTest one by one, so that each case has
# a time limit of its own and the cases of one program run side by side:
#   lumora_add_test_cases(<target> NAME <fallback name> LABEL <fallback label> RULES <file>
#                         [RUNNER <program>] [PREFIX <folder>/<name>])
# A program holds the tests of several files. The cases are listed right after the program is
# linked (--gtest_list_tests with its JSON output, which needs no display and names each case's
# file); each becomes the CTest test "<folder>/<file>/<Suite>.<Case>", labelled by the file's
# suffix. RULES is a CMake file that sets the labels' time limits and the files whose suites
# share an expensive fixture (a started program): those get one CTest test per suite
# ("<folder>/<file>/<Suite>"). RUNNER is put in front of the program (tests/support/own-display).
# PREFIX names all the cases "<PREFIX>/<Suite>.<Case>" instead, for a program that builds a file
# once more in another way.
# A case that GoogleTest skips shows as skipped in CTest (a suite does not).
set(LUMORA_LIST_CASES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListGoogleTestCases.cmake)

function(lumora_add_test_cases target)
  cmake_parse_arguments(arg "" "NAME;LABEL;RULES;RUNNER;PREFIX" "" ${ARGN})
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${target}>" -D "RUNNER=${arg_RUNNER}"
            -D "RULES=${arg_RULES}" -D "PREFIX=${arg_PREFIX}" -D "OUTPUT=${tests_file}" -P "${LUMORA_LIST_CASES_SCRIPT}"
    VERBATIM)
  # A program that was not built yet shows as one failing test instead of none.
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(\"${arg_NAME}/NOT_BUILT\" \"${target}_NOT_BUILT\")\n"
    "  set_tests_properties(\"${arg_NAME}/NOT_BUILT\" PROPERTIES LABELS ${arg_LABEL})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
