# Registers a GoogleTest executable with CTest as one test per test suite.
#
# Included by CTest itself (through the TEST_INCLUDE_FILES that kelvane_register_tests sets),
# each time it reads the build tree: when the executable is newer than its list of suites,
# the executable is asked for its tests (--gtest_list_tests) and the list is written again.
#
# Why suites and not single tests: a sanitizer build of a test executable takes about half a
# second to start and exit, far more than most tests take to run, so one process per test made
# `make test` mostly process starts. One process per suite keeps a failure's name (the suite in
# CTest's summary, the test in GoogleTest's own output, which --output-on-failure shows), the
# labels, `ctest -R <suite>` and parallel runs, and starts a process per suite instead.
cmake_minimum_required(VERSION 3.25)

function(_kelvane_quote out value)
    # A bracket argument that the value cannot close.
    set(eq "")
    while(value MATCHES "]${eq}]")
        string(APPEND eq "=")
    endwhile()
    set(${out} "[${eq}[${value}]${eq}]" PARENT_SCOPE)
endfunction()

# kelvane_list_suites(EXECUTABLE path NAME prefix LABELS ... WORKING_DIRECTORY dir
#                     TIMEOUT seconds ENVIRONMENT ... OUTPUT file)
# Writes to OUTPUT the add_test/set_tests_properties calls of one test per suite. If the
# executable cannot list its tests, OUTPUT is removed and FAILED_OUTPUT holds one test that
# runs the listing and fails with its output, so that nothing is taken as listed.
function(kelvane_list_suites)
    cmake_parse_arguments(ARG "" "EXECUTABLE;NAME;WORKING_DIRECTORY;TIMEOUT;OUTPUT;FAILED_OUTPUT"
        "LABELS;ENVIRONMENT" ${ARGN})
    _kelvane_quote(exe "${ARG_EXECUTABLE}")
    _kelvane_quote(dir "${ARG_WORKING_DIRECTORY}")
    # One bracket argument each: a list stays one property value.
    _kelvane_quote(labels "${ARG_LABELS}")
    _kelvane_quote(environment "${ARG_ENVIRONMENT}")

    execute_process(
        COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
        TIMEOUT 120
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)

    set(script "")
    if(NOT result EQUAL 0)
        # Listing failed (a crash at start, a sanitizer report in a static initialiser …):
        # registered as a test that fails with the executable's own output.
        _kelvane_quote(name "${ARG_NAME}:listing")
        string(APPEND script
            "add_test(${name} ${exe} --gtest_list_tests)\n"
            "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${dir}"
            " LABELS ${labels} ENVIRONMENT ${environment} TIMEOUT ${ARG_TIMEOUT})\n")
        file(REMOVE "${ARG_OUTPUT}")
        file(WRITE "${ARG_FAILED_OUTPUT}" "${script}")
        return()
    endif()

    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    set(count 0)
    macro(_kelvane_flush_suite)
        if(NOT suite STREQUAL "")
            # COST (the number of tests) only orders the first run; CTest then keeps times.
            _kelvane_quote(name "${ARG_NAME}:${suite}")
            _kelvane_quote(filter "--gtest_filter=${suite}.*")
            string(APPEND script
                "add_test(${name} ${exe} ${filter})\n"
                "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${dir}"
                " LABELS ${labels} ENVIRONMENT ${environment} TIMEOUT ${ARG_TIMEOUT}"
                " COST ${count})\n")
            if(suite MATCHES "^DISABLED_|/DISABLED_")
                string(APPEND script "set_tests_properties(${name} PROPERTIES DISABLED TRUE)\n")
            endif()
        endif()
    endmacro()
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
            set(next "${CMAKE_MATCH_1}")
            _kelvane_flush_suite()
            set(suite "${next}")
            set(count 0)
        elseif(line MATCHES "^  [A-Za-z_]" AND NOT suite STREQUAL "")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    _kelvane_flush_suite()
    file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()

set(_KELVANE_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# kelvane_register_suites(EXECUTABLE path NAME prefix INCLUDED_FROM file ...)
# The tests of one executable, listed again only when the executable, the file that calls this
# or this script changed since the last listing (arguments as kelvane_list_suites).
function(kelvane_register_suites)
    cmake_parse_arguments(ARG "" "EXECUTABLE;NAME;INCLUDED_FROM;OUTPUT" "" ${ARGN})
    if(NOT EXISTS "${ARG_EXECUTABLE}")
        add_test(${ARG_NAME}_NOT_BUILT ${ARG_NAME}_NOT_BUILT)
        return()
    endif()
    set(fresh TRUE)
    foreach(input "${ARG_EXECUTABLE}" "${ARG_INCLUDED_FROM}" "${_KELVANE_TEST_SUITES_SCRIPT}")
        if(NOT EXISTS "${ARG_OUTPUT}" OR NOT "${ARG_OUTPUT}" IS_NEWER_THAN "${input}")
            set(fresh FALSE)
        endif()
    endforeach()
    if(NOT fresh)
        kelvane_list_suites(EXECUTABLE "${ARG_EXECUTABLE}" NAME "${ARG_NAME}"
            OUTPUT "${ARG_OUTPUT}" FAILED_OUTPUT "${ARG_OUTPUT}.failed" ${ARG_UNPARSED_ARGUMENTS})
    endif()
    if(EXISTS "${ARG_OUTPUT}")
        include("${ARG_OUTPUT}")
    else()
        include("${ARG_OUTPUT}.failed")
    endif()
endfunction()
