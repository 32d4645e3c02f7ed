# Fails when a folder below the shell includes it: the window, the document controller, the
# start-up and the export panel sit on top of the house, and every dependency points down.
# Only the shell itself, its tests, the application and the benchmarks of whole windows may
# include "shell/…".
#
#   cmake -DSOURCE_DIR=<repository> -P tests/shell/CheckNoIncludeFromBelow.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(allowed src/shell tests/shell apps bench)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
    ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
    ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp)
set(offenders)
foreach(file ${files})
    set(skip FALSE)
    foreach(top ${allowed})
        string(FIND "${file}" "${top}/" at)
        if(at EQUAL 0)
            set(skip TRUE)
        endif()
    endforeach()
    if(skip)
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*shell/")
    foreach(line ${lines})
        string(STRIP "${line}" line)
        list(APPEND offenders "${file}: ${line}")
    endforeach()
endforeach()

if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "Folders below the shell include it (dependencies must point down):\n  ${text}")
endif()
message(STATUS "No folder below the shell includes it (checked)")
